#pragma once

#include <QString>

#include "core/extensions/string_extensions.h"
#include "models/entities/memory_type.h"

namespace kelvora {

// A memory type as the screens name it: its size, " • " and its translated
// kind; a kind the tables do not know yet shows as the cloud names it.
inline QString memoryTypeText(const MemoryType &type)
{
    const QString key = QStringLiteral("models.memory_type.type.") + type.type;
    const QString kind = kelvora::tr(key);
    return QString::number(type.size) + QStringLiteral(" • ") + (kind == key ? type.type : kind);
}

} // namespace kelvora
