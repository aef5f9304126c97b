/*
 * Checks how the model settings record reads the settings fixture and how
 * ControlBoardModelSettings::fromDTO turns it into entities. settingsWith replaces or removes one
 * top-level key, with Undefined meaning removal. firstParameter and withFirstParameter reach
 * parameters[0][0], a list of groups each holding parameter objects. Since Qt JSON containers come
 * out as copies, every level is stored back in turn. The tests cover labels that default to empty
 * text, diagnostics absent and written as null, empty lists and groups, error paths for malformed
 * parts, and a field-by-field conversion in which numbers truncate.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "models/api/dto/control_board_model_settings_api_dto.h"
#include "models/api/json_record_error.h"
#include "models/entities/control_board_model_settings.h"
#include "models/record_fixtures.h"

namespace kelvora {
namespace {

using test::jsonObject;

QJsonObject settingsWith(const char *key, const QJsonValue &value)
{
    QJsonObject json = jsonObject(test::kSettingsJson);
    if (value.isUndefined())
        json.remove(QLatin1String(key));
    else
        json[QLatin1String(key)] = value;
    return json;
}

QJsonObject firstParameter(const QJsonObject &settings)
{
    // Assumes the fixture has at least one group holding at least one parameter. Otherwise the
    // chain yields an empty object.
    return settings["parameters"].toArray()[0].toArray()[0].toObject();
}

QJsonObject withFirstParameter(const QJsonObject &parameter)
{
    // Starts from the unchanged fixture each time, so any earlier change to another key is not
    // carried over.
    QJsonObject settings = jsonObject(test::kSettingsJson);
    QJsonArray groups = settings["parameters"].toArray();
    QJsonArray group = groups[0].toArray();
    group[0] = parameter;
    groups[0] = group;
    settings["parameters"] = groups;
    return settings;
}

TEST(ControlBoardModelSettingsTest, LabelsReadNullOrAbsentAsEmptyText)
{
    // A null long and an absent short both read as empty, non-null text, and both are written back
    // as "". Only a value of the wrong type, such as the number 1, fails.
    const ParamsTextApiDTO label = ParamsTextApiDTO::fromJson(jsonObject(R"({"long": null})"));
    EXPECT_EQ(label.long_(), QStringLiteral(""));
    EXPECT_FALSE(label.long_().isNull());
    EXPECT_EQ(label.toJson(), jsonObject(R"({"long": "", "short": ""})"));
    EXPECT_THROW(ParamsTextApiDTO::fromJson(jsonObject(R"({"long": 1, "short": "a"})")), JsonRecordError);
}

TEST(ControlBoardModelSettingsTest, DiagnosticsAbsentWritesNullAndReadsBackTheSame)
{
    const auto settings = ControlBoardModelSettingsApiDTO::fromJson(settingsWith("diagnostics", QJsonValue::Undefined));
    // A missing diagnostics object leaves a null pointer in the record and no value in the entity.
    // It is written as an explicit "diagnostics":null, and reading that text back gives an equal
    // record.
    EXPECT_EQ(settings.diagnostics(), nullptr);
    EXPECT_FALSE(ControlBoardModelSettings::fromDTO(settings).diagnostics.has_value());
    const QByteArray stored = QJsonDocument(settings.toJson()).toJson(QJsonDocument::Compact);
    EXPECT_NE(stored.indexOf("\"diagnostics\":null"), -1);
    EXPECT_EQ(ControlBoardModelSettingsApiDTO::fromJson(jsonObject(stored)), settings);
}

TEST(ControlBoardModelSettingsTest, AcceptsEmptyListsAndGroups)
{
    QJsonObject json = settingsWith("parameters", QJsonArray{});
    json["dipSwitches"] = QJsonArray{};
    EXPECT_TRUE(ControlBoardModelSettingsApiDTO::fromJson(json).parameters().isEmpty());
    // A group that is an empty array is kept as one empty group rather than dropped.
    json["parameters"] = QJsonArray{QJsonValue(QJsonArray{})};
    const auto settings = ControlBoardModelSettingsApiDTO::fromJson(json);
    ASSERT_EQ(settings.parameters().size(), 1);
    EXPECT_TRUE(settings.parameters()[0].isEmpty());
    EXPECT_TRUE(settings.dipSwitches().isEmpty());
}

TEST(ControlBoardModelSettingsTest, MalformedSettingsFailNamingThePath)
{
    QJsonObject parameter = firstParameter(jsonObject(test::kSettingsJson));
    // Changes or removes one key inside the first parameter's dataType and returns a whole
    // settings object with that one change.
    const auto withData = [&parameter](const char *key, const QJsonValue &value) {
        QJsonObject changed = parameter;
        QJsonObject data = changed["dataType"].toObject();
        if (value.isUndefined())
            data.remove(QLatin1String(key));
        else
            data[QLatin1String(key)] = value;
        changed["dataType"] = data;
        return withFirstParameter(changed);
    };
    QJsonObject bitWithoutNumber = jsonObject(test::kSettingsJson);
    {
        // Removes dipSwitch from the second bit of the first bank, copying each level out and
        // storing it back.
        QJsonArray banks = bitWithoutNumber["dipSwitches"].toArray();
        QJsonObject bank = banks[0].toObject();
        QJsonArray bits = bank["bits"].toArray();
        QJsonObject bit = bits[1].toObject();
        bit.remove("dipSwitch");
        bits[1] = bit;
        bank["bits"] = bits;
        banks[0] = bank;
        bitWithoutNumber["dipSwitches"] = banks;
    }
    const struct {
        QJsonObject json;
        const char *path;
        const char *problem;
    } cases[] = {
        {withData("type", QStringLiteral("WORD")),
         "ControlBoardModelSettingsApiDTO.parameters[0][0] > "
         "ControlBoardParameterApiDTO.dataType > ControlBoardParameterDataApiDTO.type",
         "`WORD` is not one of the supported values: word, byte"},
        {withData("type", QJsonValue::Undefined), nullptr, "A value must be provided. Supported values: word, byte"},
        {withData("unit", QJsonValue::Null), nullptr, "required key is null"},
        {withData("min", QStringLiteral("0")), nullptr, "expected a number, found a string"},
        {settingsWith("models", QJsonArray{QStringLiteral("A"), 2}), "ControlBoardModelSettingsApiDTO.models[1]",
         "expected a string, found a number"},
        {settingsWith("parameters", QJsonArray{QJsonObject{}}), "ControlBoardModelSettingsApiDTO.parameters[0]",
         "expected an array, found an object"},
        {settingsWith("parameters", QJsonArray{QJsonValue(QJsonArray{1})}),
         "ControlBoardModelSettingsApiDTO.parameters[0][0]", "expected an object, found a number"},
        {settingsWith("outputs", QJsonArray{QJsonObject{{"accessIndex", 1}}}),
         "ControlBoardModelSettingsApiDTO.outputs[0] > ControlBoardOutputApiDTO.functions", "required key is missing"},
        {settingsWith("diagnostics", QJsonObject{{"inputs", QJsonObject{}}}),
         "ControlBoardModelSettingsApiDTO.diagnostics > ControlBoardDiagnosticsApiDTO.inputs > "
         "ControlBoardInputApiDTO.accessIndex",
         "required key is missing"},
        {bitWithoutNumber,
         "ControlBoardModelSettingsApiDTO.dipSwitches[0] > ControlBoardDipSwitchApiDTO.bits[1] > "
         "ControlBoardDipSwitchBitApiDTO.dipSwitch",
         "required key is missing"},
        {settingsWith("enginesNumber", true), "ControlBoardModelSettingsApiDTO.enginesNumber",
         "expected a number, found a boolean"},
    };
    for (const auto &c : cases) {
        try {
            ControlBoardModelSettingsApiDTO::fromJson(c.json);
            ADD_FAILURE() << c.problem;
        } catch (const JsonRecordError &error) {
            if (c.path) {
                EXPECT_EQ(error.path(), QLatin1String(c.path));
            }
            EXPECT_EQ(error.problem(), QLatin1String(c.problem)) << error.what();
        }
    }
}

TEST(ControlBoardModelSettingsTest, EntitiesCarryEveryFieldInOrder)
{
    QJsonObject json = jsonObject(test::kSettingsJson);
    // This change is lost, because withFirstParameter below starts again from the fixture. That is
    // why enginesNumber is set again after it.
    json["enginesNumber"] = 2.0;
    QJsonObject parameter = firstParameter(json);
    QJsonObject data = parameter["dataType"].toObject();
    data["min"] = 2.9;
    data["max"] = -2.5;
    parameter["dataType"] = data;
    json = withFirstParameter(parameter);
    json["enginesNumber"] = 2.0;

    const ControlBoardModelSettings settings =
        ControlBoardModelSettings::fromDTO(ControlBoardModelSettingsApiDTO::fromJson(json));
    EXPECT_EQ(settings.enginesNumber, 2);
    ASSERT_EQ(settings.parameters.size(), 2);
    ASSERT_EQ(settings.parameters[0].size(), 2);
    const ControlBoardParameter &pause = settings.parameters[0][0];
    EXPECT_EQ(pause.text.long_, QStringLiteral("params.pause.long"));
    EXPECT_EQ(pause.text.short_, QStringLiteral("params.pause"));
    EXPECT_EQ(pause.data.type, DataType::byte);
    EXPECT_EQ(pause.data.unit, QStringLiteral("s"));
    // Numbers truncate toward zero: 2.9 gives a minimum of 2 and -2.5 a maximum of -2. A maximum
    // below the minimum is accepted.
    EXPECT_EQ(pause.data.min, 2);
    EXPECT_EQ(pause.data.max, -2);
    EXPECT_EQ(pause.accessIndex, 2);
    EXPECT_EQ(settings.parameters[0][1].data.type, DataType::word);
    EXPECT_EQ(settings.parameters[1][0].text.short_, QStringLiteral("M2"));

    ASSERT_EQ(settings.dipSwitches.size(), 1);
    EXPECT_EQ(settings.dipSwitches[0].accessIndex, 1);
    EXPECT_EQ(settings.dipSwitches[0].mainDipSwitchNumber, 1);
    ASSERT_EQ(settings.dipSwitches[0].bits.size(), 2);
    // The visible flag and label of each bit come over in fixture order, the second bit being
    // hidden.
    EXPECT_TRUE(settings.dipSwitches[0].bits[0].visible);
    EXPECT_EQ(settings.dipSwitches[0].bits[0].text.short_, QStringLiteral("dip.1"));
    EXPECT_FALSE(settings.dipSwitches[0].bits[1].visible);

    ASSERT_EQ(settings.outputs.size(), 1);
    ASSERT_EQ(settings.outputs[0].functions.size(), 1);
    EXPECT_EQ(settings.outputs[0].functions[0].text.short_, QStringLiteral("out.1"));
    ASSERT_EQ(settings.outputs[0].functions[0].values.size(), 2);
    EXPECT_EQ(settings.outputs[0].functions[0].values[1].value, 5);
    EXPECT_EQ(settings.outputs[0].functions[0].values[1].text.short_, QStringLiteral("lamp"));

    EXPECT_EQ(settings.models, (QStringList{"Slide 400", "Slide 800"}));
    ASSERT_TRUE(settings.diagnostics.has_value());
    EXPECT_EQ(settings.diagnostics->inputs.accessIndex, 3);
    // Input types, the DIP switch word and count, and the trimmer translations carry through from
    // the fixture's diagnostics object unchanged.
    EXPECT_EQ(settings.diagnostics->inputs.types, (QList<int>{0, 1}));
    EXPECT_EQ(settings.diagnostics->inputs.translations[1].short_, QStringLiteral("in.photo"));
    EXPECT_EQ(settings.diagnostics->dipSwitches.accessIndex, 4);
    EXPECT_EQ(settings.diagnostics->dipSwitches.dipSwitchesNumber, 8);
    EXPECT_EQ(settings.diagnostics->trimmers.accessIndex, 10);
    EXPECT_EQ(settings.diagnostics->trimmers.trimmersNumber, 2);
    EXPECT_EQ(settings.diagnostics->trimmers.translations[0].short_, QStringLiteral("trim.force"));
}

} // namespace
} // namespace kelvora
