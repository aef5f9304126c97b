/*
 * Reads and writes the answer to a firmware check, a map from each asked path to a boolean.
 * fromJson accepts only an object under "paths" whose values are all booleans, and toJson writes
 * the same shape back, so a read result writes out unchanged.
 */
#include "models/api/responses/check_firmware_api_response.h"

#include "models/api/json_record_reader.h"

using namespace Qt::Literals::StringLiterals;

namespace kelvora {

CheckFirmwareApiResponse CheckFirmwareApiResponse::fromJson(const QJsonObject &json)
{
    const JsonRecordReader reader(json, QStringLiteral("CheckFirmwareApiResponse"));
    const QJsonValue value = json.value("paths"_L1);
    // A missing "paths" key is undefined, not an object, so it fails here too.
    if (!value.isObject())
        reader.fail(QStringLiteral("paths"), JsonRecordReader::expected("an object", value));
    CheckFirmwareApiResponse response;
    const QJsonObject paths = value.toObject();
    for (auto it = paths.begin(); it != paths.end(); ++it) {
        if (!it.value().isBool())
            reader.fail(QStringLiteral("paths.") + it.key(), JsonRecordReader::expected("a boolean", it.value()));
        response.paths.insert(it.key(), it.value().toBool());
    }
    return response;
}

QJsonObject CheckFirmwareApiResponse::toJson() const
{
    QJsonObject paths;
    for (auto it = this->paths.cbegin(); it != this->paths.cend(); ++it)
        paths.insert(it.key(), it.value());
    return QJsonObject{{"paths"_L1, paths}};
}

} // namespace kelvora
