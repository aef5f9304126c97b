#pragma once

#include <QString>

namespace kelvora {

// A language tag from the server or the cache becomes a file name or a URL
// segment only when it is plain: letters, digits and "-".
bool isPlainLanguageTag(const QString &tag);

} // namespace kelvora
