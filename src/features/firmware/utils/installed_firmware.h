#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "models/entities/file_system_entry.h"

namespace kelvora {

// Whether the board runs the firmware of a downloaded file. The board keeps
// the first 16 characters of the name, so the names are compared cut to
// that, for equality. A file that shares those characters with another file
// of its level cannot be told apart from it and counts as not installed.
bool isInstalledFirmware(const std::optional<QString> &boardFirmwareName, const FileSystemEntry &entry,
                         const QList<FileSystemEntry> &level);

} // namespace kelvora
