#pragma once

#include <optional>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QStringList>

#include "core/enums/data_type.h"
#include "features/control_boards_configuration/utils/hex_configuration_codec.h"

namespace kelvora {

struct ControlBoardModel;

// The configuration block of one visit to a board, owned by its flow: what
// the board gave, the edits made on it and a loaded saved entry, until it is
// written back. Every screen of the visit reads the same block; only its own
// methods change it, and each change is signalled.
//
// Reads and edits work on the active bank and throw HexBlockError as the
// codec does, leaving the block unchanged.
class BoardConfigurationDocument final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BoardConfigurationDocument)
public:
    explicit BoardConfigurationDocument(QObject *parent = nullptr);
    ~BoardConfigurationDocument() override;

    int readParameter(int accessIndex, DataType dataType) const { return m_block.readParameter(accessIndex, dataType); }
    QList<int> readDipSwitches(int accessIndex) const { return m_block.readDipSwitches(accessIndex); }
    QList<int> readOutput(int accessIndex) const { return m_block.readOutput(accessIndex); }

    void writeParameter(int accessIndex, DataType dataType, int value);
    void writeDipSwitches(int accessIndex, const QList<int> &bits);
    void writeOutput(int accessIndex, const QList<int> &nibbles);

    // A complete read of the board: both banks replaced, so a board without
    // a second bank leaves none behind from the board before.
    void replaceBanks(QStringList parameters, std::optional<QStringList> parametersM2);
    // A saved entry's configuration, checked first: at least one bank and no
    // empty one, every entry two hexadecimal digits, each bank as long as the
    // bank the board holds. Anything else throws
    // InvalidSavedConfigurationFailure and leaves the block as it was, so a
    // damaged entry never reaches a board. A bank the entry does not hold
    // stays.
    void loadSaved(const QString &configuration);

    // The bank a parameter group edits: the second one for a later group of
    // a model with two engines, and only when the board gave that bank.
    void chooseBankFor(int group, const ControlBoardModel &model);
    void useFirstBank();
    bool usesSecondBank() const { return m_block.useParametersM2(); }

    // Each bank as bytes, whatever the active one; throws HexFormatError for
    // an entry that is not hexadecimal.
    QByteArray parameters() const { return m_block.parameters(); }
    std::optional<QByteArray> parametersM2() const { return m_block.parametersM2(); }
    const QStringList &parametersHex() const { return m_block.parametersHex(); }
    const std::optional<QStringList> &parametersM2Hex() const { return m_block.parametersM2Hex(); }
    SavedConfiguration savedConfiguration() const { return m_block.savedConfiguration(); }

signals:
    void changed();

private:
    template <class Edit> void edit(Edit change);

    HexConfigurationCodec m_block;
};

} // namespace kelvora
