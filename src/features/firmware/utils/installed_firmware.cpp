/*
 * Compares a file entry's name, cut to the name field size, with the name the board reports. The
 * match is then rejected if any other file of the same level cuts to the same text.
 */
#include "features/firmware/utils/installed_firmware.h"

#include <algorithm>

#include "features/firmware/utils/firmware_codec.h"

namespace kelvora {

bool isInstalledFirmware(const std::optional<QString> &boardFirmwareName, const FileSystemEntry &entry,
                         const QList<FileSystemEntry> &level)
{
    if (!boardFirmwareName || boardFirmwareName->isEmpty() || entry.type != FileSystemEntryType::file)
        return false;
    const QString cut = entry.name().left(FirmwareCodec::nameFieldSize);
    if (cut != *boardFirmwareName)
        return false;
    // "controller_v1_long" and "controller_v1_longer" both cut to "controller_v1_lo", so neither
    // counts; the path test skips the entry itself, and folders are ignored.
    return std::none_of(level.cbegin(), level.cend(), [&entry, &cut](const FileSystemEntry &other) {
        return other.type == FileSystemEntryType::file && other.path != entry.path &&
               other.name().left(FirmwareCodec::nameFieldSize) == cut;
    });
}

} // namespace kelvora
