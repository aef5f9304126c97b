/*
 * Implements the translate call by asking the shared Translations table for the text, then turning
 * each literal backslash-n into a real line break.
 */
#include "core/extensions/string_extensions.h"

#include "core/localization/translations.h"

namespace kelvora {

QString tr(const QString &key, const QHash<QString, QString> &namedArgs)
{
    QString text = Translations::instance().translate(key, namedArgs);
    text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    return text;
}

} // namespace kelvora
