/*
 * Writes the body of a memory upload. address and remotes become null when unset, while an empty
 * remotes list is sent as an empty array.
 */
#include "models/api/requests/create_memory_api_request.h"

#include "models/api/json_record_writer.h"

using namespace Qt::Literals::StringLiterals;

namespace kelvora {

QJsonObject CreateMemoryApiRequest::toJson() const
{
    QJsonObject json;
    json.insert("name"_L1, name);
    json.insert("address"_L1, JsonRecordWriter::optional(address));
    json.insert("memoryType"_L1, memoryType);
    json.insert("remotes"_L1, JsonRecordWriter::optionalRecords(remotes));
    json.insert("isBlocked"_L1, isBlocked);
    return json;
}

} // namespace kelvora
