/*
 * Writes the body of a board entry upload with all six keys. gatewayId becomes null when unset,
 * and the configuration text is sent as it is.
 */
#include "models/api/requests/create_control_board_entry_api_request.h"

#include "models/api/json_record_writer.h"

using namespace Qt::Literals::StringLiterals;

namespace kelvora {

QJsonObject CreateControlBoardEntryApiRequest::toJson() const
{
    QJsonObject json;
    json.insert("name"_L1, name);
    json.insert("address"_L1, address);
    json.insert("controlBoardModel"_L1, controlBoardModel);
    json.insert("gatewayId"_L1, JsonRecordWriter::optional(gatewayId));
    json.insert("configuration"_L1, configuration);
    json.insert("firmwareVersion"_L1, firmwareVersion);
    return json;
}

} // namespace kelvora
