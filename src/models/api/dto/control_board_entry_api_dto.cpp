/*
 * Reads and writes a saved board entry as a JSON object with the same twelve keys in both
 * directions: the owner and model are nested objects and the gateway is an optional nested object.
 */
#include "models/api/dto/control_board_entry_api_dto.h"

#include "models/api/json_record_reader.h"
#include "models/api/json_record_writer.h"

using namespace Qt::Literals::StringLiterals;

namespace kelvora {

ControlBoardEntryApiDTO ControlBoardEntryApiDTO::fromJson(const QJsonObject &json)
{
    // The name passed here is the record that JsonRecordError reports for any key failing below;
    // reads run top to bottom, so the first failing key ends parsing.
    const JsonRecordReader reader(json, QStringLiteral("ControlBoardEntryApiDTO"));
    Fields fields;
    fields.id = reader.int64("id"_L1);
    fields.documentId = reader.text("documentId"_L1);
    fields.name = reader.text("name"_L1);
    fields.address = reader.text("address"_L1);
    fields.createdAt = reader.dateTime("createdAt"_L1);
    fields.updatedAt = reader.dateTime("updatedAt"_L1);
    fields.isDeleted = reader.boolean("isDeleted"_L1);
    fields.user = reader.record<UserRelationApiDTO>("user"_L1);
    fields.controlBoardModel = reader.record<ControlBoardModelRelationApiDTO>("controlBoardModel"_L1);
    // gateway is read with optionalRecord and written back with the matching JsonRecordWriter
    // call, while user and controlBoardModel go through record.
    fields.gateway = reader.optionalRecord<GatewayRelationApiDTO>("gateway"_L1);
    fields.configuration = reader.text("configuration"_L1);
    fields.firmwareVersion = reader.text("firmwareVersion"_L1);
    return ControlBoardEntryApiDTO(std::move(fields));
}

QJsonObject ControlBoardEntryApiDTO::toJson() const
{
    QJsonObject json;
    json.insert("id"_L1, m_fields.id);
    json.insert("documentId"_L1, m_fields.documentId);
    json.insert("name"_L1, m_fields.name);
    json.insert("address"_L1, m_fields.address);
    // Times go through JsonRecordWriter::dateTime, the counterpart of reader.dateTime, instead of
    // being inserted directly.
    json.insert("createdAt"_L1, JsonRecordWriter::dateTime(m_fields.createdAt));
    json.insert("updatedAt"_L1, JsonRecordWriter::dateTime(m_fields.updatedAt));
    json.insert("isDeleted"_L1, m_fields.isDeleted);
    json.insert("user"_L1, m_fields.user.toJson());
    json.insert("controlBoardModel"_L1, m_fields.controlBoardModel.toJson());
    json.insert("gateway"_L1, JsonRecordWriter::optionalRecord(m_fields.gateway));
    json.insert("configuration"_L1, m_fields.configuration);
    json.insert("firmwareVersion"_L1, m_fields.firmwareVersion);
    return json;
}

} // namespace kelvora
