#pragma once

#include <QString>

namespace kelvora::ContentKey {

// How a create key reads a text: the cloud may give back a name trimmed, or
// an address or a code in lower case, and the record is still the one sent.
inline QString text(const QString &value)
{
    return value.trimmed();
}

inline QString folded(const QString &value)
{
    return value.trimmed().toCaseFolded();
}

} // namespace kelvora::ContentKey
