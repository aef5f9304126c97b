/*
 * Writes the body of a board entry update with id, name, address and isDeleted, and all four keys
 * are present every time.
 */
#include "models/api/requests/update_control_board_entry_api_request.h"

#include "models/api/json_record_writer.h"

using namespace Qt::Literals::StringLiterals;

namespace kelvora {

QJsonObject UpdateControlBoardEntryApiRequest::toJson() const
{
    QJsonObject json;
    json.insert("id"_L1, id);
    json.insert("name"_L1, name);
    json.insert("address"_L1, address);
    json.insert("isDeleted"_L1, isDeleted);
    return json;
}

} // namespace kelvora
