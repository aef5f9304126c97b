/*
 * Read-only interface to one path of the firmware file tree and its entry type, with an id that
 * may be absent. Construction and copying are protected to derived types.
 */
#pragma once

#include <optional>

#include <QString>

#include "core/enums/file_system_type.h"

namespace kelvora {

// An entry of the firmware file tree.
class FileSystemEntryDTO {
public:
    virtual ~FileSystemEntryDTO() = default;

    virtual std::optional<qint64> id() const = 0;
    virtual QString path() const = 0;
    virtual FileSystemEntryType type() const = 0;

protected:
    FileSystemEntryDTO() = default;
    FileSystemEntryDTO(const FileSystemEntryDTO &) = default;
    FileSystemEntryDTO &operator=(const FileSystemEntryDTO &) = default;
};

} // namespace kelvora
