#pragma once

#include <optional>

#include <QString>

#include "core/enums/file_system_type.h"

namespace kelvora {

class FileSystemEntryDTO;

// A file or folder of the firmware tree. Equal when path and type are.
struct FileSystemEntry {
    std::optional<qint64> id;
    QString path;
    FileSystemEntryType type = FileSystemEntryType::file;

    struct Changes {
        std::optional<QString> path = std::nullopt;
        std::optional<FileSystemEntryType> type = std::nullopt;
    };

    static FileSystemEntry fromDTO(const FileSystemEntryDTO &dto);
    FileSystemEntry copyWith(const Changes &changes) const;
    FileSystemEntry copyWith() const { return copyWith(Changes()); }

    // The last path segment; a file's without its extension.
    QString name() const;

    bool operator==(const FileSystemEntry &other) const { return path == other.path && type == other.type; }
};

} // namespace kelvora
