/*
 * Reads a token refresh answer, failing through JsonRecordReader when jwt or refreshToken is
 * missing or not text.
 */
#include "models/api/responses/refresh_token_api_response.h"

#include "models/api/json_record_reader.h"

using namespace Qt::Literals::StringLiterals;

namespace kelvora {

RefreshTokenApiResponse RefreshTokenApiResponse::fromJson(const QJsonObject &json)
{
    const JsonRecordReader reader(json, QStringLiteral("RefreshTokenApiResponse"));
    return {reader.text("jwt"_L1), reader.text("refreshToken"_L1)};
}

} // namespace kelvora
