#pragma once

#include <QString>

namespace kelvora {

class MemoryTypeDTO;

// A memory size; the memory flow counts free places from it.
struct MemoryType {
    qint64 id = 0;
    int size = 0;
    QString type;

    static MemoryType fromDTO(const MemoryTypeDTO &dto);
};

} // namespace kelvora
