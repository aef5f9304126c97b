#pragma once

#include "core/enums/enum_text.h"

namespace kelvora {

// The kind of an entry of the firmware file tree.
enum class FileSystemEntryType { file, directory };

template <> struct EnumText<FileSystemEntryType> {
    static constexpr const char *type = "FileSystemEntryType";
    static constexpr std::array<const char *, 2> names{"file", "directory"};
    static constexpr std::array<const char *, 2> values{"file", "directory"};
};

} // namespace kelvora
