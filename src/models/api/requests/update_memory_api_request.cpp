/*
 * Writes a memory update body as JSON. id, name and the two flags are always written, address and
 * remotes go through JsonRecordWriter's optional helpers, and the memoryType key appears only when
 * a type is set.
 */
#include "models/api/requests/update_memory_api_request.h"

#include "models/api/json_record_writer.h"

using namespace Qt::Literals::StringLiterals;

namespace kelvora {

QJsonObject UpdateMemoryApiRequest::toJson() const
{
    QJsonObject json;
    json.insert("id"_L1, id);
    json.insert("name"_L1, name);
    json.insert("address"_L1, JsonRecordWriter::optional(address));
    json.insert("isDeleted"_L1, isDeleted);
    json.insert("remotes"_L1, JsonRecordWriter::optionalRecords(remotes));
    json.insert("isBlocked"_L1, isBlocked);
    if (memoryType)
        json.insert("memoryType"_L1, *memoryType);
    return json;
}

} // namespace kelvora
