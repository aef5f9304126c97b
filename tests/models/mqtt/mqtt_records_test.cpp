/*
 * Tests the MQTT command payloads, the relay body that wraps them for the cloud API, the masking
 * of passwords in that body's log form, and the reply records read back from gateways. Each
 * request record is built for the gateway GW-1 and its toJson compared with a literal; replies are
 * read with fromJson from literals made by parse. Reply parsing must turn numeric arrays into
 * bytes, treat Ret 0 as success, and on bad input throw JsonRecordError naming the record and key
 * without echoing the value.
 */
#include <gtest/gtest.h>

#include <functional>

#include <QJsonArray>
#include <QJsonDocument>

#include "models/api/requests/mqtt/mqtt_api_request.h"
#include "models/mqtt/requests/get_diagnostics_mqtt_request.h"
#include "models/mqtt/requests/get_eeprom_rc_mqtt_request.h"
#include "models/mqtt/requests/get_firmware_mqtt_request.h"
#include "models/mqtt/requests/get_parameters_m2_mqtt_request.h"
#include "models/mqtt/requests/get_parameters_mqtt_request.h"
#include "models/mqtt/requests/get_password_mqtt_request.h"
#include "models/mqtt/requests/get_rc_password_mqtt_request.h"
#include "models/mqtt/requests/load_firmware_mqtt_request.h"
#include "models/mqtt/requests/lock_eeprom_rc_mqtt_request.h"
#include "models/mqtt/requests/read_eeprom_rc_mqtt_request.h"
#include "models/mqtt/requests/set_firmware_mqtt_request.h"
#include "models/mqtt/requests/set_parameters_m2_mqtt_request.h"
#include "models/mqtt/requests/set_parameters_mqtt_request.h"
#include "models/mqtt/requests/set_password_mqtt_request.h"
#include "models/mqtt/requests/set_rc_password_mqtt_request.h"
#include "models/mqtt/requests/start_firmware_mqtt_request.h"
#include "models/mqtt/requests/write_eeprom_rc_mqtt_request.h"

namespace kelvora {
namespace {

// As in the other helpers, invalid JSON gives an empty object.
QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

const QString gw = QStringLiteral("GW-1");

TEST(MqttRecordsTest, CommandMessagesCarryTheirKeys)
{
    // The table must list one command per MqttTopic in enum order; the checks below fail if a
    // topic is added without a row here or if rows are out of order. Byte payloads are written as
    // arrays of unsigned numbers, so the bytes 00 11 ff become [0,17,255]; an empty QByteArray
    // gives [] and a null QString password gives an empty string.
    const struct {
        MqttTopic topic;
        QJsonObject json;
        const char *expected;
    } cases[] = {
        {GetDiagnosticsMqttRequest::topic, GetDiagnosticsMqttRequest(gw).toJson(), R"({"ID":"GW-1"})"},
        {GetParametersMqttRequest::topic, GetParametersMqttRequest(gw).toJson(), R"({"ID":"GW-1"})"},
        {GetParametersM2MqttRequest::topic, GetParametersM2MqttRequest(gw).toJson(), R"({"ID":"GW-1"})"},
        {GetPasswordMqttRequest::topic, GetPasswordMqttRequest(gw).toJson(), R"({"ID":"GW-1"})"},
        {SetParametersMqttRequest::topic, SetParametersMqttRequest(gw, QByteArray::fromHex("0011ff")).toJson(),
         R"({"ID":"GW-1","Dati":[0,17,255]})"},
        {SetParametersM2MqttRequest::topic, SetParametersM2MqttRequest(gw, QByteArray()).toJson(),
         R"({"ID":"GW-1","Dati":[]})"},
        {SetPasswordMqttRequest::topic, SetPasswordMqttRequest(gw, QStringLiteral("123456")).toJson(),
         R"({"ID":"GW-1","Password":"123456"})"},
        {GetEepromRcMqttRequest::topic, GetEepromRcMqttRequest(gw).toJson(), R"({"ID":"GW-1"})"},
        {ReadEepromRcMqttRequest::topic, ReadEepromRcMqttRequest{gw, 29}.toJson(), R"({"ID":"GW-1","RC":29})"},
        {WriteEepromRcMqttRequest::topic, WriteEepromRcMqttRequest(gw, QByteArray::fromHex("030102")).toJson(),
         R"({"ID":"GW-1","Dati":[3,1,2]})"},
        {LockEepromRcMqttRequest::topic, LockEepromRcMqttRequest{gw, true}.toJson(), R"({"ID":"GW-1","Lock":true})"},
        {GetRcPasswordMqttRequest::topic, GetRcPasswordMqttRequest(gw).toJson(), R"({"ID":"GW-1"})"},
        {SetRcPasswordMqttRequest::topic, SetRcPasswordMqttRequest(gw, QString()).toJson(),
         R"({"ID":"GW-1","Password":""})"},
        {GetFirmwareMqttRequest::topic, GetFirmwareMqttRequest(gw).toJson(), R"({"ID":"GW-1"})"},
        {SetFirmwareMqttRequest::topic, SetFirmwareMqttRequest{gw, QStringLiteral("ctl_v2")}.toJson(),
         R"({"ID":"GW-1","Name":"ctl_v2"})"},
        {LoadFirmwareMqttRequest::topic, LoadFirmwareMqttRequest{gw, QStringLiteral(":00\r\n:01")}.toJson(),
         R"({"ID":"GW-1","Load":":00\r\n:01"})"},
        {StartFirmwareMqttRequest::topic, StartFirmwareMqttRequest(gw).toJson(), R"({"ID":"GW-1"})"},
    };
    // EnumText<MqttTopic>::names has one entry per topic, so its size is the topic count.
    ASSERT_EQ(std::size(cases), EnumText<MqttTopic>::names.size());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(static_cast<std::size_t>(cases[i].topic), i) << "one record per command";
        EXPECT_EQ(cases[i].json, parse(cases[i].expected)) << cases[i].expected;
    }
}

TEST(MqttRecordsTest, RelayBodyWritesEveryKey)
{
    // forCommand builds the topic as devices/<gateway id>/<command name>. Commands without a set
    // timeout still write the timeout key, as null, so the relay body always holds all three keys.
    const MqttApiRequest plain =
        MqttApiRequest::forCommand(MqttTopic::getParameters, gw, GetParametersMqttRequest(gw).toJson());
    EXPECT_EQ(plain.toJson(),
              parse(R"({"topic":"devices/GW-1/get_parameters","message":{"ID":"GW-1"},"timeout":null})"));
    EXPECT_TRUE(plain.toJson().contains(QStringLiteral("timeout")));

    // The test expects a timeout of 60000 for loadFirmware and 300000 for startFirmware.
    const MqttApiRequest load = MqttApiRequest::forCommand(MqttTopic::loadFirmware, gw, QJsonObject());
    EXPECT_EQ(load.toJson().value(QStringLiteral("timeout")), QJsonValue(60000));
    const MqttApiRequest start = MqttApiRequest::forCommand(MqttTopic::startFirmware, gw, QJsonObject());
    EXPECT_EQ(start.toJson().value(QStringLiteral("timeout")), QJsonValue(300000));
    // A gateway id of #, the MQTT multi-level wildcard, makes forCommand throw MqttTopicError
    // instead of building a topic.
    EXPECT_THROW(MqttApiRequest::forCommand(MqttTopic::getParameters, QStringLiteral("#"), QJsonObject()),
                 MqttTopicError);
}

TEST(MqttRecordsTest, LogFormMasksPasswordsOnly)
{
    // toLogJson replaces the Password value with *** and keeps the topic readable; toJson on the
    // same request still carries the real password, so masking leaves the request itself
    // unchanged.
    const MqttApiRequest request = MqttApiRequest::forCommand(
        MqttTopic::setPassword, gw, SetPasswordMqttRequest(gw, QStringLiteral("482916")).toJson());
    const QByteArray log = QJsonDocument(request.toLogJson()).toJson(QJsonDocument::Compact);
    EXPECT_FALSE(log.contains("482916"));
    EXPECT_TRUE(log.contains(R"("Password":"***")"));
    EXPECT_TRUE(log.contains("devices/GW-1/set_password"));
    // The body sent is untouched.
    EXPECT_EQ(request.toJson()[QStringLiteral("message")][QStringLiteral("Password")], QJsonValue("482916"));
    // An object with no Password key passes through maskMqttSecrets unchanged.
    EXPECT_EQ(maskMqttSecrets(parse(R"({"ID":"GW-1","Dati":[1]})")), parse(R"({"ID":"GW-1","Dati":[1]})"));
}

TEST(MqttRecordsTest, RepliesReadNumbersAsIntegers)
{
    // Numeric arrays become bytes with any fraction cut off: 2.0 gives 2 and 7.9 gives 7.
    const auto diagnostics = GetDiagnosticsMqttResponse::fromJson(parse(R"({"ID":"GW-1","Dati":[1,2.0]})"));
    EXPECT_EQ(diagnostics.id, gw);
    EXPECT_EQ(diagnostics.data, QByteArray::fromHex("0102"));
    EXPECT_EQ(GetParametersMqttResponse::fromJson(parse(R"({"ID":"GW-1","Dati":[0,255,7.9]})")).data,
              QByteArray::fromHex("00ff07"));
    EXPECT_EQ(GetParametersM2MqttResponse::fromJson(parse(R"({"ID":"GW-1","Dati":[]})")).data, QByteArray());
    // This reply reads the EEprom key and ignores Dati, even when Dati holds a string.
    EXPECT_EQ(GetEepromRcMqttResponse::fromJson(parse(R"({"ID":"GW-1","EEprom":[3,0],"Dati":"ignored"})")).data,
              QByteArray::fromHex("0300"));
    EXPECT_EQ(ReadEepromRcMqttResponse::fromJson(parse(R"({"ID":"GW-1","RC":[0,1,2,3,4,5,6,7,8]})")).data.size(), 9);
    EXPECT_EQ(GetPasswordMqttResponse::fromJson(parse(R"({"ID":"GW-1","Password":"123456"})")).password,
              QStringLiteral("123456"));
    // An empty password string compares equal to a null QString under QString equality.
    EXPECT_EQ(GetRcPasswordMqttResponse::fromJson(parse(R"({"ID":"GW-1","Password":""})")).password, QString());
    EXPECT_EQ(GetFirmwareMqttResponse::fromJson(parse(R"({"ID":"GW-1","Name":"ctl_v2"})")).name,
              QStringLiteral("ctl_v2"));
}

TEST(MqttRecordsTest, RetZeroIsSuccess)
{
    // Only a Ret of 0, written either as an integer or as 0.0, counts as success; 1, 3 and -1 all
    // fail. The same table drives three reply types, which all read Ret this way.
    const struct {
        const char *json;
        bool success;
    } cases[] = {
        {R"({"ID":"GW-1","Ret":0})", true},  {R"({"ID":"GW-1","Ret":0.0})", true}, {R"({"ID":"GW-1","Ret":3})", false},
        {R"({"ID":"GW-1","Ret":1})", false}, {R"({"ID":"GW-1","Ret":-1})", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(WriteEepromRcMqttResponse::fromJson(parse(c.json)).success, c.success) << c.json;
        EXPECT_EQ(LoadFirmwareMqttResponse::fromJson(parse(c.json)).success, c.success) << c.json;
        EXPECT_EQ(StartFirmwareMqttResponse::fromJson(parse(c.json)).success, c.success) << c.json;
    }
    // Writing back maps success to Ret 0 and failure to Ret 1, so a failed reply read from Ret 3
    // would be written as Ret 1.
    EXPECT_EQ((WriteEepromRcMqttResponse{{gw, true}}.toJson()), parse(R"({"ID":"GW-1","Ret":0})"));
    EXPECT_EQ((StartFirmwareMqttResponse{{gw, false}}.toJson()), parse(R"({"ID":"GW-1","Ret":1})"));
}

TEST(MqttRecordsTest, RepliesWriteWhatTheyRead)
{
    // Each reply's toJson must rebuild exactly the object it was read from, so no key may be
    // added, dropped or renamed.
    const QJsonObject slot = parse(R"({"ID":"GW-1","RC":[0,1,2,3,4,5,6,7,8]})");
    EXPECT_EQ(ReadEepromRcMqttResponse::fromJson(slot).toJson(), slot);
    const QJsonObject status = parse(R"({"ID":"GW-1","EEprom":[3,0]})");
    EXPECT_EQ(GetEepromRcMqttResponse::fromJson(status).toJson(), status);
    const QJsonObject password = parse(R"({"ID":"GW-1","Password":"000000"})");
    EXPECT_EQ(GetRcPasswordMqttResponse::fromJson(password).toJson(), password);
    const QJsonObject name = parse(R"({"ID":"GW-1","Name":"x"})");
    EXPECT_EQ(GetFirmwareMqttResponse::fromJson(name).toJson(), name);
}

TEST(MqttRecordsTest, MalformedRepliesNameTheKeyNeverTheValue)
{
    using Reader = std::function<void(const QJsonObject &)>;
    // Each reader discards its result; only whether and how fromJson throws matters.
    const Reader diagnostics = [](const QJsonObject &json) { GetDiagnosticsMqttResponse::fromJson(json); };
    const Reader eeprom = [](const QJsonObject &json) { GetEepromRcMqttResponse::fromJson(json); };
    const Reader slot = [](const QJsonObject &json) { ReadEepromRcMqttResponse::fromJson(json); };
    const Reader password = [](const QJsonObject &json) { GetPasswordMqttResponse::fromJson(json); };
    const Reader firmware = [](const QJsonObject &json) { GetFirmwareMqttResponse::fromJson(json); };
    const Reader write = [](const QJsonObject &json) { WriteEepromRcMqttResponse::fromJson(json); };
    // Index keys give the element position, as in Dati[1]. Values outside 0 to 255, such as 256,
    // -1 or 1e300, are rejected rather than wrapped, and strings, nulls, objects and booleans are
    // not coerced: a hex string in Dati, a numeric Password or Ret true all fail.
    const struct {
        Reader read;
        const char *json;
        const char *record;
        const char *key;
    } cases[] = {
        {diagnostics, R"({"Dati":[1]})", "GetDiagnosticsMqttResponse", "ID"},
        {diagnostics, R"({"ID":7,"Dati":[1]})", "GetDiagnosticsMqttResponse", "ID"},
        {diagnostics, R"({"ID":"GW-1"})", "GetDiagnosticsMqttResponse", "Dati"},
        {diagnostics, R"({"ID":"GW-1","Dati":"0102"})", "GetDiagnosticsMqttResponse", "Dati"},
        {diagnostics, R"({"ID":"GW-1","Dati":[1,"2"]})", "GetDiagnosticsMqttResponse", "Dati[1]"},
        {diagnostics, R"({"ID":"GW-1","Dati":[1,null]})", "GetDiagnosticsMqttResponse", "Dati[1]"},
        {diagnostics, R"({"ID":"GW-1","Dati":[256]})", "GetDiagnosticsMqttResponse", "Dati[0]"},
        {diagnostics, R"({"ID":"GW-1","Dati":[0,-1]})", "GetDiagnosticsMqttResponse", "Dati[1]"},
        {eeprom, R"({"ID":"GW-1","EEprom":{"0":3}})", "GetEepromRcMqttResponse", "EEprom"},
        {slot, R"({"ID":"GW-1","RC":[1e300]})", "ReadEepromRcMqttResponse", "RC[0]"},
        {password, R"({"ID":"GW-1","Password":482916})", "GetPasswordMqttResponse", "Password"},
        {password, R"({"ID":"GW-1"})", "GetPasswordMqttResponse", "Password"},
        {password, R"({"ID":["482916"],"Password":"482916"})", "GetPasswordMqttResponse", "ID"},
        {firmware, R"({"ID":"GW-1","Name":null})", "GetFirmwareMqttResponse", "Name"},
        {write, R"({"ID":"GW-1","Ret":"0"})", "WriteEepromRcMqttResponse", "Ret"},
        {write, R"({"ID":"GW-1","Ret":true})", "WriteEepromRcMqttResponse", "Ret"},
        {write, R"({"ID":"GW-1"})", "WriteEepromRcMqttResponse", "Ret"},
    };
    for (const auto &c : cases) {
        try {
            c.read(parse(c.json));
            ADD_FAILURE() << c.json;
        } catch (const JsonRecordError &error) {
            EXPECT_EQ(error.record(), QLatin1String(c.record)) << c.json;
            EXPECT_EQ(error.key(), QLatin1String(c.key)) << c.json;
            // The password 482916 appears in several inputs, once as an element of an ID array; no
            // error text may contain it.
            EXPECT_EQ(QByteArray(error.what()).indexOf("482916"), -1) << error.what();
        }
    }
}

} // namespace
} // namespace kelvora
