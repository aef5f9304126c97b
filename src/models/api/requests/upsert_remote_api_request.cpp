/*
 * Writes a remote for a memory upload as JSON. The optional id and counter go through
 * JsonRecordWriter::optional, the type is written as its enum value, and every button is written
 * by its own toJson.
 */
#include "models/api/requests/upsert_remote_api_request.h"

#include "models/api/json_record_writer.h"

using namespace Qt::Literals::StringLiterals;

namespace kelvora {

QJsonObject UpsertRemoteApiRequest::toJson() const
{
    QJsonObject json;
    json.insert("id"_L1, JsonRecordWriter::optional(id));
    json.insert("name"_L1, name);
    json.insert("code"_L1, code);
    json.insert("counter"_L1, JsonRecordWriter::optional(counter));
    json.insert("type"_L1, enumValue(type));
    json.insert("buttons"_L1, JsonRecordWriter::records(buttons));
    return json;
}

} // namespace kelvora
