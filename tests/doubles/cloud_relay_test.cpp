/*
 * Drives the cloud double's relay through a real ApiClient and checks which receive and publish
 * bodies it routes with status 200 and which it refuses with 400. A SimulatedBoard is attached
 * under GW-1 before any request. Each case posts its body, and its status, whether from a response
 * or a thrown ApiError, is compared to the expected one. The board's parameters are read back
 * last.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>

#include "core/network/api_client.h"
#include "support/cloud_double.h"
#include "support/cloud_relay.h"
#include "support/run_task.h"

namespace kelvora {
namespace {

using test::CloudDouble;

// The relay double refuses what the real relay could not route, so that a
// wrong body fails a test instead of passing unseen.
TEST(CloudRelayTest, RefusesBodiesItCannotRoute)
{
    CloudDouble cloud;
    ASSERT_TRUE(cloud.start());
    auto board = std::make_shared<test::SimulatedBoard>();
    // GW-9 is never attached, so only GW-1 has a board behind it.
    cloud.relay().attach(QStringLiteral("GW-1"), board);
    ApiClient client(ApiClientOptions{cloud.baseUrl(), std::chrono::seconds(5), {}, std::chrono::seconds(5)});

    // Receive accepts only get_parameters for the topic's own ID with a timeout key present;
    // publish accepts set_parameters with Dati 3 but not 300.
    const struct {
        const char *path;
        const char *body;
        int status;
    } cases[] = {
        {"/mqtt-handler/receive", R"({"topic":"devices/GW-1/get_parameters","message":{"ID":"GW-1"},"timeout":null})",
         200},
        {"/mqtt-handler/receive", R"({"topic":"devices/GW-1/get_parameters","message":{"ID":"GW-2"},"timeout":null})",
         400},
        {"/mqtt-handler/receive", R"({"topic":"devices/GW-1/get_parameters","message":{"ID":"GW-1"}})", 400},
        {"/mqtt-handler/receive", R"({"topic":"devices/GW-1","message":{"ID":"GW-1"},"timeout":null})", 400},
        {"/mqtt-handler/receive", R"({"topic":"devices/GW-1/reboot","message":{"ID":"GW-1"},"timeout":null})", 400},
        {"/mqtt-handler/receive", R"({"topic":"devices/GW-1/read_EEpromRC","message":{"ID":"GW-1"},"timeout":null})",
         400},
        {"/mqtt-handler/publish",
         R"({"topic":"devices/GW-1/set_parameters","message":{"ID":"GW-1","Dati":[300]},"timeout":null})", 400},
        {"/mqtt-handler/publish",
         R"({"topic":"devices/GW-1/set_parameters","message":{"ID":"GW-1","Dati":[3]},"timeout":null})", 200},
        // Nobody listens to GW-9: a broker takes the message all the same.
        {"/mqtt-handler/publish",
         R"({"topic":"devices/GW-9/set_parameters","message":{"ID":"GW-9","Dati":[3]},"timeout":null})", 200},
    };
    for (const auto &c : cases) {
        int status = 0;
        try {
            status =
                test::runTask(client.post(QLatin1String(c.path), QJsonDocument::fromJson(c.body).object())).statusCode;
        } catch (const ApiError &error) {
            // A failure without a status code becomes -1, which matches no expected status, so
            // that case always fails.
            status = error.statusCode().value_or(-1);
        }
        // Streaming the body names the failing case in the output.
        EXPECT_EQ(status, c.status) << c.body;
    }
    // The last accepted write to GW-1 carried Dati 3, so its parameters read back as the single
    // byte 03.
    EXPECT_EQ(board->value(BluetoothCharacteristicType::cbParameters).toHex(), "03");
}

} // namespace
} // namespace kelvora
