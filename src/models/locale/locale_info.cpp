/*
 * Reads a language entry from JSON through JsonRecordReader, which names the record "LocaleInfo",
 * and writes all three members back out.
 */
#include "models/locale/locale_info.h"

#include "models/api/json_record_reader.h"

namespace kelvora {

LocaleInfo LocaleInfo::fromJson(const QJsonObject &json)
{
    const JsonRecordReader reader(json, QStringLiteral("LocaleInfo"));
    const QJsonValue isDefault = json.value(QLatin1String("isDefault"));
    // A null "isDefault" reads as false like a missing one and never reaches reader.boolean, so it
    // is not an error.
    return {reader.textOrEmpty(QLatin1String("code")), reader.textOrEmpty(QLatin1String("name")),
            isDefault.isUndefined() || isDefault.isNull() ? false : reader.boolean(QLatin1String("isDefault"))};
}

QJsonObject LocaleInfo::toJson() const
{
    return {{QStringLiteral("code"), code}, {QStringLiteral("name"), name}, {QStringLiteral("isDefault"), isDefault}};
}

} // namespace kelvora
