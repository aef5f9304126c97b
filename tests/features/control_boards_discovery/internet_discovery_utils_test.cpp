#include <gtest/gtest.h>

#include "core/config/env.h"
#include "core/database/app_database.h"
#include "features/control_boards_discovery/internet_discovery_utils.h"
#include "services/mqtt_service.h"
#include "support/board_lookup_support.h"
#include "support/cloud_double.h"
#include "support/cloud_relay.h"
#include "support/simulated_board.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

using Type = BluetoothCharacteristicType;

GatewaySimple gateway(const QString &id, const QString &modelCode = QStringLiteral("12.3"))
{
    return GatewaySimple{id, ControlBoardModelRelation{modelCode, QStringLiteral("Gate 2")}};
}

// The gateway probe through the cloud double's relay to a simulated board,
// with model 12.3 in a real database.
class InternetDiscoveryUtilsTest : public test::KelvoraTest {
protected:
    void SetUp() override
    {
        KelvoraTest::SetUp();
        ASSERT_TRUE(cloud.start());
        test::useCloudDouble(cloud);
        serviceLocator().registerSingleton(std::make_shared<AppDatabase>(tempPath(QStringLiteral("relay.sqlite"))));
        models = std::make_shared<ControlBoardModelService>();
        serviceLocator().registerSingleton(models);
        test::storeProbedBoardModel();
        board = std::make_shared<test::SimulatedBoard>(QStringLiteral("D4:3C:5E:00:00:07"));
        cloud.relay().attach(QStringLiteral("GW-0005"), board);
    }
    void TearDown() override
    {
        EXPECT_TRUE(test::waitUntil([this] { return !board->isBusy() && !board->isConnected(); }));
        Env::clear();
        KelvoraTest::TearDown();
    }

    GatewayProbe probe(const GatewaySimple &g)
    {
        InternetDiscoveryUtils utils(std::make_shared<MqttService>(), models);
        return test::runTask(utils.handleGatewaySelection(g));
    }
    QStringList commands() const
    {
        QStringList topics;
        for (const test::CloudRequest &request : cloud.requestsTo("POST", QStringLiteral("/mqtt-handler/receive")))
            topics.append(request.json()[QStringLiteral("topic")].toString());
        return topics;
    }

    test::CloudDouble cloud;
    std::shared_ptr<ControlBoardModelService> models;
    std::shared_ptr<test::SimulatedBoard> board;
};

TEST_F(InternetDiscoveryUtilsTest, AnAttachedBoardGivesItsStatusInformationAndModel)
{
    board->setValue(Type::eeType, test::kBoardAttached);
    // Bytes above 9 come back from the relay as upper-case hexadecimal texts.
    QByteArray block = test::boardInfoBlock();
    block[10] = char(0xAB);
    board->setValue(Type::cbDiagnostics, block);
    const GatewayProbe found = probe(gateway(QStringLiteral("GW-0005")));
    ASSERT_TRUE(found.eeprom);
    EXPECT_EQ(*found.eeprom, Eeprom(test::kBoardAttached));
    ASSERT_TRUE(found.boardInfo);
    ASSERT_TRUE(found.boardModel);
    EXPECT_EQ(found.boardInfo->boardId, QStringLiteral("12.3"));
    EXPECT_EQ(found.boardInfo->firmwareVersion, QStringLiteral("2.5"));
    EXPECT_EQ(found.boardInfo->trimmers, (QList<int>{0xAB, 0x80})) << "decoded with the model's layout";
    EXPECT_EQ(found.boardModel->name, QStringLiteral("Gate 2"));
    EXPECT_EQ(commands(), (QStringList{"devices/GW-0005/get_EEpromRC", "devices/GW-0005/get_diagnostics"}));
}

TEST_F(InternetDiscoveryUtilsTest, WhatCannotBeProbedGivesOnlyWhatTheModuleSaidOrNothing)
{
    const struct {
        const char *what;
        QString gatewayId;
        QString modelCode;
        QByteArray status;
        std::optional<int> relayStatus;
        bool withStatus;
        QStringList commands;
    } cases[] = {
        {"no board attached",
         "GW-0005",
         "12.3",
         test::kMemoryAttached,
         std::nullopt,
         true,
         {"devices/GW-0005/get_EEpromRC"}},
        {"a model unknown here",
         "GW-0005",
         "7.7",
         test::kBoardAttached,
         std::nullopt,
         false,
         {"devices/GW-0005/get_EEpromRC", "devices/GW-0005/get_diagnostics"}},
        {"the relay failing", "GW-0005", "12.3", test::kBoardAttached, 500, false, {"devices/GW-0005/get_EEpromRC"}},
        {"no gateway behind the id",
         "GW-0009",
         "12.3",
         test::kBoardAttached,
         std::nullopt,
         false,
         {"devices/GW-0009/get_EEpromRC"}},
        {"an id that is no single topic level", "GW/0005", "12.3", test::kBoardAttached, std::nullopt, false, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        cloud.clearRequests();
        cloud.clearFaults();
        if (c.relayStatus)
            cloud.setFault("POST", QStringLiteral("/mqtt-handler/receive"), {.status = *c.relayStatus});
        board->setValue(Type::eeType, c.status);
        board->setValue(Type::cbDiagnostics, test::boardInfoBlock());
        const GatewayProbe found = probe(gateway(c.gatewayId, c.modelCode));
        EXPECT_EQ(found.eeprom.has_value(), c.withStatus);
        if (c.withStatus) {
            EXPECT_EQ(*found.eeprom, Eeprom(c.status));
        }
        EXPECT_FALSE(found.boardInfo);
        EXPECT_FALSE(found.boardModel);
        EXPECT_EQ(commands(), c.commands);
    }
}

} // namespace
} // namespace kelvora
