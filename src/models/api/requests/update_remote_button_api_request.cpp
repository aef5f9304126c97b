/*
 * Writes one remote button as a JSON object with its order and channel numbers.
 */
#include "models/api/requests/update_remote_button_api_request.h"

#include "models/api/json_record_writer.h"

using namespace Qt::Literals::StringLiterals;

namespace kelvora {

QJsonObject UpdateRemoteButtonApiRequest::toJson() const
{
    QJsonObject json;
    json.insert("order"_L1, order);
    json.insert("channel"_L1, channel);
    return json;
}

} // namespace kelvora
