/*
 * Reads and writes a board model as JSON with id, documentId, externalCode, name and a nested
 * settings object; no time keys are read or written.
 */
#include "models/api/dto/control_board_model_api_dto.h"

#include <QJsonDocument>

#include "models/api/json_record_reader.h"
#include "models/api/json_record_writer.h"

using namespace Qt::Literals::StringLiterals;

namespace kelvora {

ControlBoardModelApiDTO ControlBoardModelApiDTO::fromJson(const QJsonObject &json)
{
    const JsonRecordReader reader(json, QStringLiteral("ControlBoardModelApiDTO"));
    Fields fields;
    fields.id = reader.int64("id"_L1);
    fields.documentId = reader.text("documentId"_L1);
    fields.externalCode = reader.text("externalCode"_L1);
    fields.name = reader.text("name"_L1);
    // settings is a required object and brings the whole settings tree in with it, so a fault
    // anywhere inside it makes this read fail.
    fields.settings = reader.record<ControlBoardModelSettingsApiDTO>("settings"_L1);
    return ControlBoardModelApiDTO(std::move(fields));
}

QJsonObject ControlBoardModelApiDTO::toJson() const
{
    QJsonObject json;
    json.insert("id"_L1, m_fields.id);
    json.insert("documentId"_L1, m_fields.documentId);
    json.insert("externalCode"_L1, m_fields.externalCode);
    json.insert("name"_L1, m_fields.name);
    json.insert("settings"_L1, m_fields.settings.toJson());
    return json;
}

} // namespace kelvora
