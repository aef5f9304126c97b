/*
 * Checks that InternetDiscoveryUtils::handleGatewaySelection, given a gateway, asks a simulated
 * board through the cloud double's relay for its status and diagnostics block, and returns a
 * GatewayProbe with the status, the decoded board information and the matching model. SetUp starts
 * the cloud double and points the ApiClient at it. It backs a ControlBoardModelService with a
 * temporary SQLite file holding model 12.3, and attaches the board under GW-0005. Each probe
 * builds a fresh InternetDiscoveryUtils over a new MqttService and runs its task to completion.
 * commands() reads back the topics posted to the relay, in order, so each test can check which
 * commands went out.
 */
#include <gtest/gtest.h>

#include "core/config/env.h"
#include "core/database/app_database.h"
#include "core/network/api_client.h"
#include "features/control_boards_discovery/internet_discovery_utils.h"
#include "services/mqtt_service.h"
#include "support/board_lookup_support.h"
#include "support/cloud_double.h"
#include "support/cloud_relay.h"
#include "support/json_support.h"
#include "support/simulated_board.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

using Type = BluetoothCharacteristicType;

// Builds a gateway record whose model relation defaults to code 12.3 named Gate 2, the model SetUp
// stores; passing another code makes the record disagree with the board.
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
        // The double must be running before its baseUrl is handed to the client; the ASSERT stops
        // SetUp so no test runs against a stopped double.
        ASSERT_TRUE(cloud.start());
        client->configure(cloud.baseUrl());
        models = std::make_shared<ControlBoardModelService>(
            std::make_shared<AppDatabase>(tempPath(QStringLiteral("relay.sqlite"))), client);
        test::storeProbedBoardModel(*models);
        board = std::make_shared<test::SimulatedBoard>(QStringLiteral("D4:3C:5E:00:00:07"));
        // Only GW-0005 reaches a board; any other id, such as GW-0009 below, finds none behind the
        // relay.
        cloud.relay().attach(QStringLiteral("GW-0005"), board);
    }
    void TearDown() override
    {
        // Waits for the board to finish the probe's exchange and drop its connection before the
        // environment is cleared; EXPECT rather than ASSERT lets teardown go on after a timeout.
        EXPECT_TRUE(test::waitUntil([this] { return !board->isBusy() && !board->isConnected(); }));
        Env::clear();
        KelvoraTest::TearDown();
    }

    GatewayProbe probe(const GatewaySimple &g)
    {
        InternetDiscoveryUtils utils(std::make_shared<MqttService>(client), models);
        // runTask blocks until the task finishes, so each probe's result and its relay traffic are
        // complete when this returns.
        return test::runTask(utils.handleGatewaySelection(g));
    }
    QStringList commands() const
    {
        // Takes the topic field of each JSON body POSTed to the relay's receive endpoint, in the
        // order the double recorded them.
        QStringList topics;
        for (const test::CloudRequest &request : cloud.requestsTo("POST", QStringLiteral("/mqtt-handler/receive")))
            topics.append(request.json()[QStringLiteral("topic")].toString());
        return topics;
    }

    test::CloudDouble cloud;
    std::shared_ptr<ApiClient> client = std::make_shared<ApiClient>();
    std::shared_ptr<ControlBoardModelService> models;
    std::shared_ptr<test::SimulatedBoard> board;
};

TEST_F(InternetDiscoveryUtilsTest, AnAttachedBoardGivesItsStatusInformationAndModel)
{
    board->setValue(Type::eeType, test::kBoardAttached);
    // Bytes above 9 come back from the relay as upper-case hexadecimal texts.
    QByteArray block = test::boardInfoBlock();
    // 0xAB needs two hex letters, so this byte checks the upper-case texts the relay returns; the
    // expected trimmers {0xAB, 0x80} show the 12.3 layout reads its first trimmer from offset 10.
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
    // Exactly two commands, the status read first and the diagnostics second.
    EXPECT_EQ(commands(), (QStringList{"devices/GW-0005/get_EEpromRC", "devices/GW-0005/get_diagnostics"}));
}

TEST_F(InternetDiscoveryUtilsTest, TheBoardsOwnIdNamesTheModelWhateverTheGatewaysRecordSays)
{
    // Model 10 keeps its trimmers elsewhere in the block than model 9.
    QJsonObject settings = test::jsonObject(test::kSettingsJson);
    QJsonObject diagnostics = settings.value("diagnostics").toObject();
    // Copies the stored settings but moves the trimmers to access index 20, so the two models
    // decode the same block differently.
    diagnostics.insert("trimmers", test::changed(diagnostics.value("trimmers").toObject(), {{"accessIndex", 20}}));
    settings.insert("diagnostics", diagnostics);
    // A second model, external code 7.7 named Swing 1, beside the 12.3 Gate 2 stored in SetUp.
    test::storeProbedBoardModel(
        *models,
        {{"id", 10}, {"documentId", "m10"}, {"externalCode", "7.7"}, {"name", "Swing 1"}, {"settings", settings}});
    board->setValue(Type::eeType, test::kBoardAttached);
    const struct {
        const char *what;
        QString recordModel;
        QByteArray block;
        QString model;
        QList<int> trimmers;
    } cases[] = {
        {"the record names another model", "7.7", test::boardInfoBlock(12, 3), "Gate 2", {0x00, 0x80}},
        {"the board is another model", "12.3", test::boardInfoBlock(7, 7), "Swing 1", {0x81, 0x06}},
    };
    // First case: the record says 7.7 but the block carries 12.3, giving Gate 2 and {0x00, 0x80};
    // second: the record says 12.3 but the block carries 7.7, giving Swing 1 and {0x81, 0x06}.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Only the block changes per case; the attached status set above stays.
        board->setValue(Type::cbDiagnostics, c.block);
        const GatewayProbe found = probe(gateway(QStringLiteral("GW-0005"), c.recordModel));
        ASSERT_TRUE(found.boardModel);
        ASSERT_TRUE(found.boardInfo);
        EXPECT_EQ(found.boardModel->name, c.model);
        EXPECT_EQ(found.boardInfo->trimmers, c.trimmers) << "decoded with the board's own layout";
    }
}

TEST_F(InternetDiscoveryUtilsTest, WhatCannotBeProbedGivesOnlyWhatTheModuleSaidOrNothing)
{
    // withStatus says whether the status must come back in eeprom; commands lists the exact relay
    // topics expected, in order; relayStatus, when set, makes the relay answer with that HTTP
    // status.
    const struct {
        const char *what;
        QString gatewayId;
        QByteArray status;
        QByteArray block;
        std::optional<int> relayStatus;
        bool withStatus;
        QStringList commands;
    } cases[] = {
        {"no board attached",
         "GW-0005",
         test::kMemoryAttached,
         test::boardInfoBlock(),
         std::nullopt,
         true,
         {"devices/GW-0005/get_EEpromRC"}},
        {"a board whose model is unknown here",
         "GW-0005",
         test::kBoardAttached,
         test::boardInfoBlock(7, 7),
         std::nullopt,
         false,
         {"devices/GW-0005/get_EEpromRC", "devices/GW-0005/get_diagnostics"}},
        // Fewer than three status bytes would read as nothing attached (or
        // [1] as a board) and skip the board password.
        {"a one-byte status",
         "GW-0005",
         QByteArray("\x01", 1),
         test::boardInfoBlock(),
         std::nullopt,
         false,
         {"devices/GW-0005/get_EEpromRC"}},
        {"a two-byte status",
         "GW-0005",
         QByteArray("\x00\x00", 2),
         test::boardInfoBlock(),
         std::nullopt,
         false,
         {"devices/GW-0005/get_EEpromRC"}},
        {"an empty status",
         "GW-0005",
         QByteArray(),
         test::boardInfoBlock(),
         std::nullopt,
         false,
         {"devices/GW-0005/get_EEpromRC"}},
        {"the relay failing",
         "GW-0005",
         test::kBoardAttached,
         test::boardInfoBlock(),
         500,
         false,
         {"devices/GW-0005/get_EEpromRC"}},
        {"no gateway behind the id",
         "GW-0009",
         test::kBoardAttached,
         test::boardInfoBlock(),
         std::nullopt,
         false,
         {"devices/GW-0009/get_EEpromRC"}},
        {"an id that is no single topic level",
         "GW/0005",
         test::kBoardAttached,
         test::boardInfoBlock(),
         std::nullopt,
         false,
         {}},
    };
    // Of all the cases only "no board attached" keeps the status, and only the unknown-model case
    // gets as far as asking for diagnostics; the id with a slash sends nothing at all.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Requests and faults are cleared per case so commands() and the relay's answers reflect
        // this case alone.
        cloud.clearRequests();
        cloud.clearFaults();
        if (c.relayStatus)
            cloud.setFault("POST", QStringLiteral("/mqtt-handler/receive"), {.status = *c.relayStatus});
        board->setValue(Type::eeType, c.status);
        board->setValue(Type::cbDiagnostics, c.block);
        const GatewayProbe found = probe(gateway(c.gatewayId));
        EXPECT_EQ(found.eeprom.has_value(), c.withStatus);
        if (c.withStatus) {
            EXPECT_EQ(*found.eeprom, Eeprom(c.status));
        }
        // In every case here neither board information nor a model comes back.
        EXPECT_FALSE(found.boardInfo);
        EXPECT_FALSE(found.boardModel);
        EXPECT_EQ(commands(), c.commands);
    }
}

} // namespace
} // namespace kelvora
