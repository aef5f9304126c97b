/*
 * Reads a sign-in answer through JsonRecordReader, which throws on a missing or mistyped jwt,
 * refresh token or user.
 */
#include "models/api/responses/auth_api_response.h"

#include "models/api/json_record_reader.h"

using namespace Qt::Literals::StringLiterals;

namespace kelvora {

AuthApiResponse AuthApiResponse::fromJson(const QJsonObject &json)
{
    const JsonRecordReader reader(json, QStringLiteral("AuthApiResponse"));
    AuthApiResponse response;
    response.jwt = reader.text("jwt"_L1);
    response.refreshToken = reader.text("refreshToken"_L1);
    response.user = reader.record<UserApiDTO>("user"_L1);
    // properties is checked by hand: an object is kept, an absent or null value leaves the empty
    // default, and any other type fails with the key named.
    const QJsonValue properties = json.value("properties"_L1);
    if (properties.isObject())
        response.properties = properties.toObject();
    else if (!properties.isUndefined() && !properties.isNull())
        reader.fail(QStringLiteral("properties"), JsonRecordReader::expected("an object", properties));
    return response;
}

} // namespace kelvora
