/*
 * Process-wide holder of the current table that the translate call reads. setTable replaces the
 * language code and the table together.
 */
#include "core/localization/translations.h"

#include <QJsonValue>

namespace kelvora {

Translations &Translations::instance()
{
    static Translations translations;
    return translations;
}

void Translations::setTable(QString languageCode, QJsonObject table)
{
    m_languageCode = std::move(languageCode);
    m_table = std::move(table);
}

QString Translations::translate(const QString &key, const QHash<QString, QString> &namedArgs) const
{
    // Tables come nested or with flat dotted keys; both are accepted.
    QJsonValue value = m_table.value(key);
    if (!value.isString()) {
        value = QJsonValue(m_table);
        for (const QString &segment : key.split(QLatin1Char('.'))) {
            if (!value.isObject()) {
                value = QJsonValue();
                break;
            }
            value = value.toObject().value(segment);
        }
    }
    if (!value.isString())
        return key;
    QString text = value.toString();
    for (auto it = namedArgs.cbegin(); it != namedArgs.cend(); ++it)
        text.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'), it.value());
    return text;
}

} // namespace kelvora
