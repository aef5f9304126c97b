/*
 * Wraps one HexConfigurationCodec so every change to a board's configuration block goes through
 * the private edit helper, which runs the change on the block and then emits changed. Writes, bank
 * replacement, loading a saved entry and switching the active bank all take that path, while reads
 * go straight to the codec. loadSaved compares the saved banks' lengths with the banks the
 * document already holds, so the board's banks must be in place before it is called.
 */
#include "features/control_boards_configuration/utils/board_configuration_document.h"

#include "features/control_boards_configuration/exceptions/failures/saved_configuration_failures.h"
#include "models/api/json_record_error.h"
#include "models/entities/control_board_model.h"

namespace kelvora {

BoardConfigurationDocument::BoardConfigurationDocument(QObject *parent) : QObject(parent) {}

BoardConfigurationDocument::~BoardConfigurationDocument() = default;

// Every public mutator routes through here with a lambda that gets the block by reference, so no
// change to the block can skip the signal.
template <class Edit> void BoardConfigurationDocument::edit(Edit change)
{
    // The codec throws before it changes anything: a refused edit signals nothing.
    change(m_block);
    emit changed();
}

void BoardConfigurationDocument::writeParameter(int accessIndex, DataType dataType, int value)
{
    edit([&](HexConfigurationCodec &block) { block.writeParameter(accessIndex, dataType, value); });
}

void BoardConfigurationDocument::writeDipSwitches(int accessIndex, const QList<int> &bits)
{
    edit([&](HexConfigurationCodec &block) { block.writeDipSwitches(accessIndex, bits); });
}

void BoardConfigurationDocument::writeOutput(int accessIndex, const QList<int> &nibbles)
{
    edit([&](HexConfigurationCodec &block) { block.writeOutput(accessIndex, nibbles); });
}

void BoardConfigurationDocument::replaceBanks(QStringList parameters, std::optional<QStringList> parametersM2)
{
    edit([&](HexConfigurationCodec &block) { block.replaceBanks(std::move(parameters), std::move(parametersM2)); });
}

void BoardConfigurationDocument::loadSaved(const QString &configuration)
{
    SavedConfiguration saved;
    try {
        saved = SavedConfiguration::fromJson(configuration);
    } catch (const JsonRecordError &error) {
        // Parse and format errors become InvalidSavedConfigurationFailure with the JsonRecordError
        // text, so callers catch one failure type for every refused entry.
        throw InvalidSavedConfigurationFailure(QString::fromUtf8(error.what()));
    }
    // An entry without a bank would leave the board's block as it is and
    // still be announced as loaded.
    if (!saved.parameters && !saved.parametersM2)
        throw InvalidSavedConfigurationFailure(QStringLiteral("The saved entry holds no bank"));
    // Checked before the length checks because an empty saved bank against an empty board bank
    // would otherwise pass as equal in size.
    if ((saved.parameters && saved.parameters->isEmpty()) || (saved.parametersM2 && saved.parametersM2->isEmpty()))
        throw InvalidSavedConfigurationFailure(QStringLiteral("The saved entry holds an empty bank"));
    // Lengths must match exactly: a saved first bank of 64 entries against a board bank of 128
    // throws, and so does one that is longer.
    if (saved.parameters && saved.parameters->size() != parametersHex().size())
        throw InvalidSavedConfigurationFailure(QStringLiteral("The saved first bank has %1 entries, the board's %2")
                                                   .arg(saved.parameters->size())
                                                   .arg(parametersHex().size()));
    if (saved.parametersM2) {
        // Without this check, initialize would create a second bank that the board never gave.
        if (!parametersM2Hex())
            throw InvalidSavedConfigurationFailure(QStringLiteral("The board has no second bank"));
        if (saved.parametersM2->size() != parametersM2Hex()->size())
            throw InvalidSavedConfigurationFailure(
                QStringLiteral("The saved second bank has %1 entries, the board's %2")
                    .arg(saved.parametersM2->size())
                    .arg(parametersM2Hex()->size()));
    }
    // All checks have passed, so only the banks the entry holds are replaced, and the change is
    // signalled.
    edit([&saved](HexConfigurationCodec &block) { block.initialize(saved); });
}

void BoardConfigurationDocument::chooseBankFor(int group, const ControlBoardModel &model)
{
    // Example: a model with two parameter groups and two engines, group 1, and a board that gave a
    // second bank selects the second bank; group 0, or a single-engine model, keeps the first.
    const bool second = model.settings.parameters.size() >= 2 && group >= 1 && model.settings.enginesNumber >= 2 &&
                        parametersM2Hex().has_value();
    // An unchanged bank choice returns early, so no changed signal fires for a no-op.
    if (second == usesSecondBank())
        return;
    edit([second](HexConfigurationCodec &block) { block.setUseParametersM2(second); });
}

void BoardConfigurationDocument::useFirstBank()
{
    // Already on the first bank: nothing is edited and nothing is signalled.
    if (!usesSecondBank())
        return;
    edit([](HexConfigurationCodec &block) { block.setUseParametersM2(false); });
}

} // namespace kelvora
