/*
 * Implements JSON reading and writing for the whole board-model settings tree, with one
 * fromJson/toJson pair per type. Each fromJson builds a JsonRecordReader tagged with its record
 * name, reads every key into a local Fields and moves it into a new object. Each toJson inserts
 * the same keys back, letting nested records write themselves through their own toJson or through
 * JsonRecordWriter for lists, groups and optional parts. The root,
 * ControlBoardModelSettingsApiDTO, reaches the nested types through the reader's record, records,
 * recordGroups and optionalRecord templates, each typed with a class defined here.
 */
#include "models/api/dto/control_board_model_settings_api_dto.h"

#include "models/api/json_record_reader.h"
#include "models/api/json_record_writer.h"

using namespace Qt::Literals::StringLiterals;

namespace kelvora {

ParamsTextApiDTO ParamsTextApiDTO::fromJson(const QJsonObject &json)
{
    // The name given to the reader is the record that JsonRecordError names; every fromJson in
    // this file passes its own class name the same way.
    const JsonRecordReader reader(json, QStringLiteral("ParamsTextApiDTO"));
    Fields fields;
    // Only these two keys use textOrEmpty; every other text key in this file is read with text or
    // texts.
    fields.long_ = reader.textOrEmpty("long"_L1);
    fields.short_ = reader.textOrEmpty("short"_L1);
    // Moving Fields into the explicit constructor, which moves them again into m_fields, passes
    // the strings on without copying them; every fromJson here ends the same way.
    return ParamsTextApiDTO(std::move(fields));
}

QJsonObject ParamsTextApiDTO::toJson() const
{
    QJsonObject json;
    // Both keys are written even when empty, so a label read from an absent or null form comes
    // back out as {"long":"","short":""} rather than as the original absent form.
    json.insert("long"_L1, m_fields.long_);
    json.insert("short"_L1, m_fields.short_);
    return json;
}

ControlBoardParameterDataApiDTO ControlBoardParameterDataApiDTO::fromJson(const QJsonObject &json)
{
    const JsonRecordReader reader(json, QStringLiteral("ControlBoardParameterDataApiDTO"));
    Fields fields;
    // enumeration<DataType> reads the value that enumValue writes in toJson, so the two must stay
    // paired for a DataType to survive a round trip.
    fields.type = reader.enumeration<DataType>("type"_L1);
    fields.unit = reader.text("unit"_L1);
    // min and max are read independently and never compared here, so a form with min 10 and max 5
    // is stored as given.
    fields.min = reader.integer("min"_L1);
    fields.max = reader.integer("max"_L1);
    return ControlBoardParameterDataApiDTO(std::move(fields));
}

QJsonObject ControlBoardParameterDataApiDTO::toJson() const
{
    QJsonObject json;
    json.insert("type"_L1, enumValue(m_fields.type));
    json.insert("unit"_L1, m_fields.unit);
    json.insert("min"_L1, m_fields.min);
    json.insert("max"_L1, m_fields.max);
    return json;
}

ControlBoardParameterApiDTO ControlBoardParameterApiDTO::fromJson(const QJsonObject &json)
{
    const JsonRecordReader reader(json, QStringLiteral("ControlBoardParameterApiDTO"));
    Fields fields;
    // Both nested objects are required. A fault inside either one leaves this function by
    // exception, and because nothing in this file catches it, it also ends the parse of every
    // enclosing record.
    fields.text = reader.record<ParamsTextApiDTO>("text"_L1);
    fields.dataType = reader.record<ControlBoardParameterDataApiDTO>("dataType"_L1);
    fields.accessIndex = reader.integer("accessIndex"_L1);
    return ControlBoardParameterApiDTO(std::move(fields));
}

QJsonObject ControlBoardParameterApiDTO::toJson() const
{
    QJsonObject json;
    json.insert("text"_L1, m_fields.text.toJson());
    json.insert("dataType"_L1, m_fields.dataType.toJson());
    json.insert("accessIndex"_L1, m_fields.accessIndex);
    return json;
}

ControlBoardDipSwitchBitApiDTO ControlBoardDipSwitchBitApiDTO::fromJson(const QJsonObject &json)
{
    const JsonRecordReader reader(json, QStringLiteral("ControlBoardDipSwitchBitApiDTO"));
    Fields fields;
    fields.dipSwitch = reader.integer("dipSwitch"_L1);
    fields.text = reader.record<ParamsTextApiDTO>("text"_L1);
    fields.visible = reader.boolean("visible"_L1);
    return ControlBoardDipSwitchBitApiDTO(std::move(fields));
}

QJsonObject ControlBoardDipSwitchBitApiDTO::toJson() const
{
    QJsonObject json;
    json.insert("dipSwitch"_L1, m_fields.dipSwitch);
    json.insert("text"_L1, m_fields.text.toJson());
    json.insert("visible"_L1, m_fields.visible);
    return json;
}

ControlBoardDipSwitchApiDTO ControlBoardDipSwitchApiDTO::fromJson(const QJsonObject &json)
{
    const JsonRecordReader reader(json, QStringLiteral("ControlBoardDipSwitchApiDTO"));
    Fields fields;
    fields.accessIndex = reader.integer("accessIndex"_L1);
    fields.mainDipSwitchNumber = reader.integer("mainDipSwitchNumber"_L1);
    // records<T> reads an array of objects into a QList<T>; the matching JsonRecordWriter::records
    // call in toJson turns it back into an array under the same key.
    fields.bits = reader.records<ControlBoardDipSwitchBitApiDTO>("bits"_L1);
    return ControlBoardDipSwitchApiDTO(std::move(fields));
}

QJsonObject ControlBoardDipSwitchApiDTO::toJson() const
{
    QJsonObject json;
    json.insert("accessIndex"_L1, m_fields.accessIndex);
    json.insert("mainDipSwitchNumber"_L1, m_fields.mainDipSwitchNumber);
    json.insert("bits"_L1, JsonRecordWriter::records(m_fields.bits));
    return json;
}

ControlBoardOutputFunctionValueApiDTO ControlBoardOutputFunctionValueApiDTO::fromJson(const QJsonObject &json)
{
    const JsonRecordReader reader(json, QStringLiteral("ControlBoardOutputFunctionValueApiDTO"));
    Fields fields;
    fields.text = reader.record<ParamsTextApiDTO>("text"_L1);
    fields.value = reader.integer("value"_L1);
    return ControlBoardOutputFunctionValueApiDTO(std::move(fields));
}

QJsonObject ControlBoardOutputFunctionValueApiDTO::toJson() const
{
    QJsonObject json;
    json.insert("text"_L1, m_fields.text.toJson());
    json.insert("value"_L1, m_fields.value);
    return json;
}

ControlBoardOutputFunctionApiDTO ControlBoardOutputFunctionApiDTO::fromJson(const QJsonObject &json)
{
    const JsonRecordReader reader(json, QStringLiteral("ControlBoardOutputFunctionApiDTO"));
    Fields fields;
    fields.text = reader.record<ParamsTextApiDTO>("text"_L1);
    fields.values = reader.records<ControlBoardOutputFunctionValueApiDTO>("values"_L1);
    return ControlBoardOutputFunctionApiDTO(std::move(fields));
}

QJsonObject ControlBoardOutputFunctionApiDTO::toJson() const
{
    QJsonObject json;
    json.insert("text"_L1, m_fields.text.toJson());
    json.insert("values"_L1, JsonRecordWriter::records(m_fields.values));
    return json;
}

ControlBoardOutputApiDTO ControlBoardOutputApiDTO::fromJson(const QJsonObject &json)
{
    const JsonRecordReader reader(json, QStringLiteral("ControlBoardOutputApiDTO"));
    Fields fields;
    fields.accessIndex = reader.integer("accessIndex"_L1);
    fields.functions = reader.records<ControlBoardOutputFunctionApiDTO>("functions"_L1);
    return ControlBoardOutputApiDTO(std::move(fields));
}

QJsonObject ControlBoardOutputApiDTO::toJson() const
{
    QJsonObject json;
    json.insert("accessIndex"_L1, m_fields.accessIndex);
    json.insert("functions"_L1, JsonRecordWriter::records(m_fields.functions));
    return json;
}

ControlBoardInputApiDTO ControlBoardInputApiDTO::fromJson(const QJsonObject &json)
{
    const JsonRecordReader reader(json, QStringLiteral("ControlBoardInputApiDTO"));
    Fields fields;
    fields.accessIndex = reader.integer("accessIndex"_L1);
    // translations is an array of label objects and types an array of integers; their lengths are
    // read separately and not checked against each other.
    fields.translations = reader.records<ParamsTextApiDTO>("translations"_L1);
    fields.types = reader.integers("types"_L1);
    return ControlBoardInputApiDTO(std::move(fields));
}

QJsonObject ControlBoardInputApiDTO::toJson() const
{
    QJsonObject json;
    json.insert("accessIndex"_L1, m_fields.accessIndex);
    json.insert("translations"_L1, JsonRecordWriter::records(m_fields.translations));
    // JsonRecordWriter::integers is the counterpart of reader.integers, so types stays a plain
    // array of numbers.
    json.insert("types"_L1, JsonRecordWriter::integers(m_fields.types));
    return json;
}

ControlBoardPhysicalDipSwitchApiDTO ControlBoardPhysicalDipSwitchApiDTO::fromJson(const QJsonObject &json)
{
    const JsonRecordReader reader(json, QStringLiteral("ControlBoardPhysicalDipSwitchApiDTO"));
    Fields fields;
    fields.accessIndex = reader.integer("accessIndex"_L1);
    fields.dipSwitchesNumber = reader.integer("dipSwitchesNumber"_L1);
    return ControlBoardPhysicalDipSwitchApiDTO(std::move(fields));
}

QJsonObject ControlBoardPhysicalDipSwitchApiDTO::toJson() const
{
    QJsonObject json;
    json.insert("accessIndex"_L1, m_fields.accessIndex);
    json.insert("dipSwitchesNumber"_L1, m_fields.dipSwitchesNumber);
    return json;
}

ControlBoardTrimmerApiDTO ControlBoardTrimmerApiDTO::fromJson(const QJsonObject &json)
{
    const JsonRecordReader reader(json, QStringLiteral("ControlBoardTrimmerApiDTO"));
    Fields fields;
    fields.accessIndex = reader.integer("accessIndex"_L1);
    fields.trimmersNumber = reader.integer("trimmersNumber"_L1);
    fields.translations = reader.records<ParamsTextApiDTO>("translations"_L1);
    return ControlBoardTrimmerApiDTO(std::move(fields));
}

QJsonObject ControlBoardTrimmerApiDTO::toJson() const
{
    QJsonObject json;
    json.insert("accessIndex"_L1, m_fields.accessIndex);
    json.insert("trimmersNumber"_L1, m_fields.trimmersNumber);
    json.insert("translations"_L1, JsonRecordWriter::records(m_fields.translations));
    return json;
}

ControlBoardDiagnosticsApiDTO ControlBoardDiagnosticsApiDTO::fromJson(const QJsonObject &json)
{
    const JsonRecordReader reader(json, QStringLiteral("ControlBoardDiagnosticsApiDTO"));
    Fields fields;
    fields.inputs = reader.record<ControlBoardInputApiDTO>("inputs"_L1);
    fields.dipSwitches = reader.record<ControlBoardPhysicalDipSwitchApiDTO>("dipSwitches"_L1);
    fields.trimmers = reader.record<ControlBoardTrimmerApiDTO>("trimmers"_L1);
    return ControlBoardDiagnosticsApiDTO(std::move(fields));
}

QJsonObject ControlBoardDiagnosticsApiDTO::toJson() const
{
    QJsonObject json;
    json.insert("inputs"_L1, m_fields.inputs.toJson());
    json.insert("dipSwitches"_L1, m_fields.dipSwitches.toJson());
    json.insert("trimmers"_L1, m_fields.trimmers.toJson());
    return json;
}

ControlBoardModelSettingsApiDTO ControlBoardModelSettingsApiDTO::fromJson(const QJsonObject &json)
{
    const JsonRecordReader reader(json, QStringLiteral("ControlBoardModelSettingsApiDTO"));
    Fields fields;
    fields.enginesNumber = reader.integer("enginesNumber"_L1);
    // parameters is an array of arrays in which each inner array is one group of parameter
    // objects. recordGroups keeps that nesting, so a form like [[a,b],[c]] becomes two groups
    // holding two parameters and one parameter.
    fields.parameters = reader.recordGroups<ControlBoardParameterApiDTO>("parameters"_L1);
    fields.dipSwitches = reader.records<ControlBoardDipSwitchApiDTO>("dipSwitches"_L1);
    fields.outputs = reader.records<ControlBoardOutputApiDTO>("outputs"_L1);
    // models is a plain string array read into a QStringList.
    fields.models = reader.texts("models"_L1);
    // diagnostics is the one optional part of the settings, and JsonRecordWriter::optionalRecord
    // mirrors it in toJson.
    fields.diagnostics = reader.optionalRecord<ControlBoardDiagnosticsApiDTO>("diagnostics"_L1);
    return ControlBoardModelSettingsApiDTO(std::move(fields));
}

// QJsonObject keeps its keys sorted, so the insertion order below has no effect on the written
// text; compact output starts with diagnostics, not enginesNumber.
QJsonObject ControlBoardModelSettingsApiDTO::toJson() const
{
    QJsonObject json;
    json.insert("enginesNumber"_L1, m_fields.enginesNumber);
    // recordGroups writes the groups back as an array of arrays, the shape that fromJson reads.
    json.insert("parameters"_L1, JsonRecordWriter::recordGroups(m_fields.parameters));
    json.insert("dipSwitches"_L1, JsonRecordWriter::records(m_fields.dipSwitches));
    json.insert("outputs"_L1, JsonRecordWriter::records(m_fields.outputs));
    json.insert("models"_L1, JsonRecordWriter::texts(m_fields.models));
    json.insert("diagnostics"_L1, JsonRecordWriter::optionalRecord(m_fields.diagnostics));
    return json;
}

} // namespace kelvora
