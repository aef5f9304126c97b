/*
 * Checks the table that maps each MqttTopic to a topic template "devices/{id}/<command>", its
 * single "id" parameter, whether a reply is expected and an optional timeout. It also checks how
 * getTopic fills the id and how it rejects a missing or unsafe id with an MqttTopicError carrying
 * a fixed message.
 */
#include <gtest/gtest.h>

#include "core/enums/mqtt_topic.h"

namespace kelvora {
namespace {

TEST(MqttTopicTest, EveryCommandHasItsTopicSendingAndTimeout)
{
    struct Case {
        MqttTopic topic;
        const char *command;
        bool expectsReply;
        std::optional<int> timeout;
    };
    // One row per enum value, in declaration order. Only the two firmware transfer commands carry
    // a timeout.
    const Case cases[] = {
        {MqttTopic::getDiagnostics, "get_diagnostics", true, std::nullopt},
        {MqttTopic::getParameters, "get_parameters", true, std::nullopt},
        {MqttTopic::getParametersM2, "get_parametersM2", true, std::nullopt},
        {MqttTopic::getPassword, "get_password", true, std::nullopt},
        {MqttTopic::setParameters, "set_parameters", false, std::nullopt},
        {MqttTopic::setParametersM2, "set_parametersM2", false, std::nullopt},
        {MqttTopic::setPassword, "set_password", false, std::nullopt},
        {MqttTopic::getEEPromRC, "get_EEpromRC", true, std::nullopt},
        {MqttTopic::readEEPromRC, "read_EEpromRC", true, std::nullopt},
        {MqttTopic::writeEEPromRC, "write_EEpromRC", true, std::nullopt},
        {MqttTopic::lockEEPromRC, "lock_EEpromRC", true, std::nullopt},
        {MqttTopic::getRCPassword, "get_RC_password", true, std::nullopt},
        {MqttTopic::setRCPassword, "set_RC_password", false, std::nullopt},
        {MqttTopic::getFirmware, "get_firmware", true, std::nullopt},
        {MqttTopic::setFirmware, "set_firmware", false, std::nullopt},
        {MqttTopic::loadFirmware, "load_firmware", true, 60000},
        {MqttTopic::startFirmware, "start_firmware", true, 300000},
    };
    // Matching the enum's name count makes a newly added topic without a row fail here.
    ASSERT_EQ(std::size(cases), EnumText<MqttTopic>::names.size());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.command);
        // The loop index must equal the enum value, so rows must keep the declaration order.
        EXPECT_EQ(static_cast<std::size_t>(c.topic), i) << "declaration order";
        const MqttTopicInfo &info = mqttTopicInfo(c.topic);
        EXPECT_EQ(info.topicTemplate, QStringLiteral("devices/{id}/") + QLatin1String(c.command));
        EXPECT_EQ(info.parameters, QStringList{QStringLiteral("id")});
        EXPECT_EQ(info.expectsReply, c.expectsReply);
        EXPECT_EQ(info.timeout, c.timeout);
        EXPECT_EQ(mqttCommand(c.topic), QLatin1String(c.command));
        // The filled topic must equal the template with "GW-7" in place of {id}.
        EXPECT_EQ(getTopic(c.topic, {{QStringLiteral("id"), QStringLiteral("GW-7")}}),
                  QStringLiteral("devices/GW-7/") + QLatin1String(c.command));
    }
}

TEST(MqttTopicTest, TheDeviceIdFillsItsLevel)
{
    EXPECT_EQ(getTopic(MqttTopic::getEEPromRC, {{QStringLiteral("id"), QStringLiteral("GW-1")}}),
              QStringLiteral("devices/GW-1/get_EEpromRC"));
    // Other keys are ignored; ids keep their case and punctuation.
    EXPECT_EQ(getTopic(MqttTopic::getParameters, {{QStringLiteral("id"), QStringLiteral("a1:B2.c_3 x")},
                                                  {QStringLiteral("other"), QStringLiteral("/")}}),
              QStringLiteral("devices/a1:B2.c_3 x/get_parameters"));
}

TEST(MqttTopicTest, AMissingOrUnsafeIdIsRefused)
{
    // Each row gives an id, or none, and the exact message getTopic must throw. The unsafe ids
    // cover a slash, wildcard characters, a line break and an embedded NUL.
    const struct {
        std::optional<QString> id;
        const char *message;
    } cases[] = {
        {std::nullopt, "Missing parameter: id"},
        {QString(), "Invalid parameter: id"},
        {QStringLiteral("GW-1/get_password"), "Invalid parameter: id"}, // another command
        {QStringLiteral("+"), "Invalid parameter: id"},                 // every device
        {QStringLiteral("GW#"), "Invalid parameter: id"},
        {QStringLiteral("GW\n1"), "Invalid parameter: id"},
        {QStringLiteral("GW") + QChar(0) + QStringLiteral("1"), "Invalid parameter: id"},
    };
    for (const auto &c : cases) {
        // An upper-case "ID" entry is always present. Lookup is case-sensitive, so it never
        // satisfies "id", and the missing case still fails.
        QHash<QString, QString> parameters{{QStringLiteral("ID"), QStringLiteral("GW-1")}};
        if (c.id)
            parameters.insert(QStringLiteral("id"), *c.id);
        try {
            getTopic(MqttTopic::setPassword, parameters);
            // Reaching this line means getTopic accepted an id it should have refused.
            ADD_FAILURE() << c.message << " for " << c.id.value_or(QStringLiteral("(none)")).toStdString();
        } catch (const MqttTopicError &error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

} // namespace
} // namespace kelvora
