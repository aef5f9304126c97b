#pragma once

#include "core/enums/enum_text.h"

namespace kelvora {

// The width of a board parameter: a 16-bit word or one byte.
enum class DataType { word, byte };

template <> struct EnumText<DataType> {
    static constexpr const char *type = "DataType";
    static constexpr std::array<const char *, 2> names{"word", "byte"};
    static constexpr std::array<const char *, 2> values{"word", "byte"};
};

} // namespace kelvora
