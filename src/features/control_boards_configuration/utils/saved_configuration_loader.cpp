/*
 * Checks a saved configuration's JSON against the banks a codec already holds, then applies it
 * with initialize. The checks run in order: parse, at least one bank, no empty bank, first bank
 * length, then the second bank's presence and length. Each failure throws
 * InvalidSavedConfigurationFailure before the codec changes. The codec must already hold the
 * board's banks, because lengths are compared with them.
 */
#include "features/control_boards_configuration/utils/saved_configuration_loader.h"

#include "features/control_boards_configuration/exceptions/failures/saved_configuration_failures.h"
#include "features/control_boards_configuration/utils/hex_configuration_codec.h"
#include "models/api/json_record_error.h"

namespace kelvora {

void loadSavedConfiguration(HexConfigurationCodec &codec, const QString &configuration)
{
    SavedConfiguration saved;
    try {
        saved = SavedConfiguration::fromJson(configuration);
    } catch (const JsonRecordError &error) {
        // Parse errors are rethrown with the JsonRecordError message as the failure text.
        throw InvalidSavedConfigurationFailure(QString::fromUtf8(error.what()));
    }
    // An entry without a bank would leave the board's block as it is and
    // still be announced as loaded.
    if (!saved.parameters && !saved.parametersM2)
        throw InvalidSavedConfigurationFailure(QStringLiteral("The saved entry holds no bank"));
    // Catches an empty saved bank even when the board's bank is also empty and the lengths would
    // match.
    if ((saved.parameters && saved.parameters->isEmpty()) || (saved.parametersM2 && saved.parametersM2->isEmpty()))
        throw InvalidSavedConfigurationFailure(QStringLiteral("The saved entry holds an empty bank"));
    if (saved.parameters && saved.parameters->size() != codec.parametersHex().size())
        throw InvalidSavedConfigurationFailure(QStringLiteral("The saved first bank has %1 entries, the board's %2")
                                                   .arg(saved.parameters->size())
                                                   .arg(codec.parametersHex().size()));
    if (saved.parametersM2) {
        // A board without a second bank cannot receive one from a saved entry.
        if (!codec.parametersM2Hex())
            throw InvalidSavedConfigurationFailure(QStringLiteral("The board has no second bank"));
        if (saved.parametersM2->size() != codec.parametersM2Hex()->size())
            throw InvalidSavedConfigurationFailure(
                QStringLiteral("The saved second bank has %1 entries, the board's %2")
                    .arg(saved.parametersM2->size())
                    .arg(codec.parametersM2Hex()->size()));
    }
    // Only the banks the entry holds are replaced.
    codec.initialize(saved);
}

} // namespace kelvora
