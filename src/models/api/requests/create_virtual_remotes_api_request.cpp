/*
 * Writes count as the body's only key, passing zero or a negative count through unchanged.
 */
#include "models/api/requests/create_virtual_remotes_api_request.h"

#include "models/api/json_record_writer.h"

using namespace Qt::Literals::StringLiterals;

namespace kelvora {

QJsonObject CreateVirtualRemotesApiRequest::toJson() const
{
    QJsonObject json;
    json.insert("count"_L1, count);
    return json;
}

} // namespace kelvora
