#pragma once

#include "core/enums/enum_text.h"

namespace kelvora {

// What a downloaded file is for; stored by name.
enum class FileScope { firmware, none };

template <> struct EnumText<FileScope> {
    static constexpr const char *type = "FileScope";
    static constexpr std::array<const char *, 2> names{"firmware", "none"};
};

} // namespace kelvora
