/*
 * Checks a tag one UTF-16 unit at a time, and only ASCII letters, digits and "-" pass. So "pt-BR"
 * passes, while "pt_BR" and "é" fail.
 */
#include "core/localization/language_tag.h"

namespace kelvora {

bool isPlainLanguageTag(const QString &tag)
{
    // Empty tags and tags longer than 35 units are refused before the loop runs.
    if (tag.isEmpty() || tag.size() > 35)
        return false;
    for (const QChar c : tag) {
        const char16_t u = c.unicode();
        const bool plain =
            (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'-';
        if (!plain)
            return false;
    }
    return true;
}

} // namespace kelvora
