#pragma once

#include <QString>

#include "core/extensions/string_extensions.h"
#include "models/entities/memory_type.h"

namespace kelvora {

// A memory type's translated kind; a kind the tables do not know yet shows
// as the cloud names it.
inline QString memoryKindText(const QString &type)
{
    const QString key = QStringLiteral("models.memory_type.type.") + type;
    const QString kind = kelvora::tr(key);
    return kind == key ? type : kind;
}

// A memory type as the screens name it: its size, " • " and its kind.
inline QString memoryTypeText(const MemoryType &type)
{
    return QString::number(type.size) + QStringLiteral(" • ") + memoryKindText(type.type);
}

} // namespace kelvora
