#pragma once

#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "core/enums/data_type.h"

namespace kelvora {

// The two parameter banks of a saved board entry, as its configuration text
// holds them: {"parameters": [...], "parametersM2": [...] or null}.
struct SavedConfiguration {
    std::optional<QStringList> parameters;
    std::optional<QStringList> parametersM2;

    // Refuses (JsonRecordError) a text that is not such an object or whose
    // banks are not lists of two-digit hexadecimal texts, so a damaged entry
    // can never reach a board. A missing or null bank is none.
    static SavedConfiguration fromJson(const QString &text);
    // Compact JSON, banks as stored.
    QString toJson() const;

    bool operator==(const SavedConfiguration &) const = default;
};

// The configuration block of the board being configured, between reading it
// from the board and writing it back. Bytes are two-digit hexadecimal texts;
// words are little-endian (byte 2i low, byte 2i+1 high). Reads accept either
// case; writes produce two lower-case digits. Value operations work on the
// active bank: the second one while useParametersM2 is set.
//
// Operations throw HexRangeError for an index outside the active bank, a
// missing second bank or a value that does not fit, and HexFormatError for an
// entry that is not hexadecimal; the bank is left unchanged then.
class HexConfigurationCodec {
public:
    // A given bank replaces the stored one; a missing one stays.
    void initialize(const std::optional<QStringList> &parameters, const std::optional<QStringList> &parametersM2);
    void initialize(const SavedConfiguration &saved) { initialize(saved.parameters, saved.parametersM2); }
    // A board's block as read: both banks replaced, so a board without a
    // second bank leaves none behind from the board before.
    void replaceBanks(QStringList parameters, std::optional<QStringList> parametersM2);

    int readParameter(int accessIndex, DataType dataType) const;
    void writeParameter(int accessIndex, DataType dataType, int value);
    // 16 bits of a word, bit 0 first.
    QList<int> readDipSwitches(int accessIndex) const;
    void writeDipSwitches(int accessIndex, const QList<int> &bits);
    // The 4 nibbles of a word, lowest first.
    QList<int> readOutput(int accessIndex) const;
    void writeOutput(int accessIndex, const QList<int> &nibbles);

    // Each bank as bytes, whatever the active one.
    QByteArray parameters() const;
    std::optional<QByteArray> parametersM2() const;

    bool useParametersM2() const { return m_useParametersM2; }
    void setUseParametersM2(bool use) { m_useParametersM2 = use; }

    const QStringList &parametersHex() const { return m_parametersHex; }
    const std::optional<QStringList> &parametersM2Hex() const { return m_parametersM2Hex; }
    SavedConfiguration savedConfiguration() const { return {m_parametersHex, m_parametersM2Hex}; }

private:
    const QStringList &activeBank() const;
    QStringList &activeBank();
    // Bytes first..first+count-1 of the active bank, parsed.
    QList<int> readBytes(qint64 first, qint64 count) const;
    void writeBytes(qint64 first, const QList<int> &bytes);

    QStringList m_parametersHex;
    std::optional<QStringList> m_parametersM2Hex;
    bool m_useParametersM2 = false;
};

} // namespace kelvora
