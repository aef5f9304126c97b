/*
 * Tests the board configuration orchestrator by sending it events and checking four things: the
 * state it publishes, the simulated board's journal of reads and writes, the shared codec
 * document, and the wake lock and database. The fixture builds each orchestrator through make(),
 * which records every stateChanged into history. read(), write() and waitFor() poll the state
 * until a status leaves loading, so each test steps the bloc one exchange at a time. The main
 * suite runs every case once over Bluetooth and once over the gateway relay. Two subclasses narrow
 * it: one to the earlier build's save rules, one to relay-only write confirmation.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include "core/config/env.h"
#include "core/database/app_database.h"
#include "core/exceptions/failures/db_failures.h"
#include "core/platform/ble_client.h"
#include "core/platform/screen_wake_lock.h"
#include "core/platform/secure_store.h"
#include "core/storage/secure_storage_service.h"
#include "features/control_boards_configuration/bloc/board_configuration_orchestrator_bloc.h"
#include "features/control_boards_configuration/board_configuration_support.h"
#include "features/control_boards_configuration/utils/board_configuration_document.h"
#include "models/api/dto/control_board_entry_api_dto.h"
#include "models/api/dto/control_board_model_api_dto.h"
#include "models/api/dto/user_api_dto.h"
#include "models/record_fixtures.h"
#include "services/app_service.h"
#include "services/control_board_entry_service.h"
#include "services/control_board_model_service.h"
#include "services/gateway_service.h"
#include "services/mqtt_service.h"
#include "services/user_service.h"
#include "support/cloud_double.h"
#include "support/cloud_relay.h"
#include "support/database_support.h"
#include "support/fake_screen_wake_lock.h"
#include "support/json_support.h"
#include "support/log_capture.h"
#include "support/run_task.h"
#include "support/seeded_user.h"
#include "support/simulated_bluetooth.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

using test::hexOf;
using test::runTask;
using test::SimFault;
using test::SimOp;
using test::waitUntil;
using Type = BluetoothCharacteristicType;
using Orchestrator = BoardConfigurationOrchestratorBloc;
using namespace std::chrono_literals;

// Gateway id under which SetUp attaches the relay board, and the device id make() passes on the
// internet path; it also appears in the expected publish topic.
const QString kGateway = QStringLiteral("GW-7");
// Board id given to every orchestrator and expected as the saved entry's model external code; an
// id with no stored model, such as "99.9", makes the read fail before any exchange.
const QString kBoardId = QStringLiteral("12.3");
// Four bytes, matching the length the journal shows as "write cbParameters 4"; editBothBanks turns
// the first byte 0a into 33.
const QByteArray kBank1 = QByteArray::fromHex("0a0b0cff");
// Two bytes, shown in the journal as "write cbParametersM2 2"; editBothBanks turns the second byte
// b2 into 44.
const QByteArray kBank2 = QByteArray::fromHex("a1b2");

// A 32-byte diagnostics block with the counter in byte 0 and two other fixed bytes set; the
// diagnostics test decodes the same bytes with the model's layout to build its expectation, so
// board and expectation only need to agree.
QByteArray diagnosticsBlock(int counter)
{
    QByteArray block(32, '\0');
    block[0] = static_cast<char>(counter);
    block[3] = 0x01;
    block[10] = 0x42;
    return block;
}

// The information every orchestrator starts with; a failed diagnostics read must leave
// state().boardInfo equal to it, and its firmware version is what a saved entry must carry.
ControlBoardInfo boardInfo()
{
    ControlBoardInfo info;
    info.boardId = kBoardId;
    info.firmwareVersion = QStringLiteral("3.7");
    info.modelIndex = 1;
    return info;
}

// The orchestrator over both paths: a simulated board over Bluetooth and a
// second one behind gateway GW-7 on the cloud double's relay, with a real
// database that holds the board model and the signed-in user.
class BoardConfigurationOrchestratorTest : public test::KelvoraTest,
                                           public ::testing::WithParamInterface<ConnectionType> {
protected:
    // Virtual so a subclass can register services for the previous build; SetUp calls it before
    // registration, so an override holds for the whole test.
    virtual BuildVariant variant() const { return BuildVariant::current; }

    // A failed ASSERT here ends SetUp with a fatal failure, and gtest then skips the test body.
    void SetUp() override
    {
        KelvoraTest::SetUp();
        ASSERT_TRUE(startKeychain());
        ASSERT_TRUE(cloud.start());
        test::useCloudDouble(cloud);
        // Services are registered against a database file in the fixture's temp path and for the
        // chosen build variant.
        test::registerBoardConfigurationServices(tempPath(QStringLiteral("boards.sqlite")), variant());
        ble = std::make_unique<test::SimulatedBluetooth>();
        // The relay board is shared with the relay, which reaches it under kGateway on the
        // internet path.
        relayBoard = std::make_shared<test::SimulatedBoard>(QStringLiteral("D4:3C:5E:00:00:07"));
        cloud.relay().attach(kGateway, relayBoard);
        // Both boards get the same banks and diagnostics, so one expectation holds for either
        // path; board() picks the one in use.
        for (test::SimulatedBoard *b : {ble->board.get(), relayBoard.get()}) {
            b->setValue(Type::cbParameters, kBank1);
            b->setValue(Type::cbParametersM2, kBank2);
            b->setValue(Type::cbDiagnostics, diagnosticsBlock(7));
        }
        // The fake is installed as the global wake lock so tests can read its calls and enabled
        // flag; TearDown removes it again.
        wakeLock = std::make_shared<test::FakeScreenWakeLock>();
        ScreenWakeLock::setInstance(wakeLock);

        const QJsonObject user = test::jsonObject(test::kUserJson);
        // A signed-in user is seeded on the cloud double, and the default model has two engines,
        // so both banks are read unless a test calls storeModel(1).
        test::seedCurrentUser(cloud, user);
        storeModel(2);
    }

    void TearDown() override
    {
        // The bloc goes first so it lets go of its board. Each board must then become idle and
        // disconnected; on a timeout the board's journal is printed to show what was left open.
        bloc.reset();
        for (test::SimulatedBoard *b : {ble->board.get(), relayBoard.get()}) {
            EXPECT_TRUE(waitUntil([b] { return !b->isBusy() && !b->isConnected(); }))
                << b->journalText().join(QStringLiteral(", ")).toStdString();
        }
        // The global wake lock is cleared before the Bluetooth simulation and the environment are
        // torn down.
        ScreenWakeLock::setInstance(nullptr);
        ble.reset();
        Env::clear();
        KelvoraTest::TearDown();
    }

    // Writes the board model with the given engine count; an orchestrator made afterwards reads
    // one bank for 1 engine and both banks for 2.
    static void storeModel(int engines) { test::storeBoardModel({{"enginesNumber", engines}}); }

    ConnectionType path() const { return GetParam(); }
    test::SimulatedBoard &board() { return path() == ConnectionType::bluetooth ? *ble->board : *relayBoard; }
    BoardConfigurationDocument &codec() { return *document; }
    // The registered configuration services, with the document swapped for the fixture's own, so
    // tests edit and inspect the very codec the bloc reads into and writes from. The document is
    // taken when make() runs, so replacing `document` only affects orchestrators made later.
    Orchestrator::Services services() const
    {
        Orchestrator::Services services = registeredBoardScreenServices().configuration();
        services.document = document;
        return services;
    }

    // Replaces any earlier bloc. The device id is the Bluetooth device id or the gateway id,
    // depending on the path. The bloc is the connection's context object, so recording into
    // history ends when that bloc is destroyed. history itself is not cleared here; tests that
    // compare it clear it first.
    Orchestrator &make(std::optional<ControlBoardInfo> info = boardInfo(), std::optional<QString> boardId = kBoardId)
    {
        bloc = std::make_unique<Orchestrator>(std::move(info), std::move(boardId), path(),
                                              path() == ConnectionType::bluetooth ? ble->deviceId() : kGateway,
                                              services());
        QObject::connect(bloc.get(), &StateHolderBase::stateChanged, bloc.get(),
                         [this] { history.append(bloc->state()); });
        return *bloc;
    }

    template <class Predicate> void waitFor(Predicate done)
    {
        // A five-second poll. A timeout is a fatal failure, but it only returns from waitFor, so
        // the caller keeps running unless it is wrapped in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(waitUntil([this, &done] { return done(bloc->state()); }, 5s));
    }
    // Waits for success or failure. This relies on add() showing loading at once, which the
    // ordering test checks, so the wait cannot end on the previous status.
    void read()
    {
        bloc->add(ConfigurationRequested{});
        waitFor([](const auto &s) { return s.readStatus != ConfigurationReadStatus::loading; });
    }
    // Same as read() for the write status; the password write shares this status, so its tests
    // wait on it directly.
    void write()
    {
        bloc->add(SaveParametersRequested{});
        waitFor([](const auto &s) { return s.writeStatus != ConfigurationWriteStatus::loading; });
    }

    // A write the board's changed block refuses before anything is sent.
    void writeRefusedAsStale()
    {
        // The journal is cleared so that exchanges() holds only this write. The expected two reads
        // show that the freshness check reads both banks and stops before any write.
        board().clearJournal();
        write();
        EXPECT_EQ(bloc->state().writeStatus, ConfigurationWriteStatus::failure);
        ASSERT_TRUE(bloc->state().error);
        EXPECT_EQ(bloc->state().error->translationKey(), QStringLiteral("failures.stale_configuration"));
        EXPECT_EQ(exchanges(), (QStringList{"read cbParameters", "read cbParametersM2"})) << "nothing written";
    }

    // Bank 1 becomes 330b0cff, bank 2 a144.
    void editBothBanks()
    {
        // Parameter 0 lives in bank 1 (0a0b0cff becomes 330b0cff). chooseBankFor needs the loaded
        // model, so call this only after a successful read; it moves the codec to the bank that
        // holds parameter 1 (a1b2 becomes a144). useFirstBank leaves later edits on bank 1.
        codec().writeParameter(0, DataType::byte, 0x33);
        codec().chooseBankFor(1, *bloc->state().boardModel);
        codec().writeParameter(1, DataType::byte, 0x44);
        codec().useFirstBank();
    }

    // The board's reads and writes, without connects and disconnects.
    QStringList exchanges()
    {
        // Connects and disconnects are dropped; each entry's text reads like "read cbParameters"
        // or "write cbParameters 4".
        QStringList seen;
        for (const auto &entry : board().journal()) {
            if (entry.op == SimOp::read || entry.op == SimOp::write)
                seen.append(entry.text());
        }
        return seen;
    }

    test::CloudDouble cloud;
    // Owns the Bluetooth simulation and its board; it is reset last in TearDown, after the board
    // has been seen disconnected.
    std::unique_ptr<test::SimulatedBluetooth> ble;
    // Shared because the relay holds the same board it was attached with.
    std::shared_ptr<test::SimulatedBoard> relayBoard;
    std::shared_ptr<test::FakeScreenWakeLock> wakeLock;
    // A fresh, empty codec for each test, shared with the orchestrator through services().
    std::shared_ptr<BoardConfigurationDocument> document = std::make_shared<BoardConfigurationDocument>();
    std::unique_ptr<Orchestrator> bloc;
    // Every state the bloc published since the last clear; the initial state is not in it because
    // only changes are appended.
    QList<BoardConfigurationOrchestratorState> history;
};

// Each test runs once per path and is named after the path's enum name.
INSTANTIATE_TEST_SUITE_P(BothPaths, BoardConfigurationOrchestratorTest,
                         ::testing::Values(ConnectionType::bluetooth, ConnectionType::internet),
                         [](const auto &info) { return enumName(info.param).toStdString(); });

TEST_P(BoardConfigurationOrchestratorTest, WithoutBoardInformationOrBoardIdNothingIsReadOrPublished)
{
    // One case without board information and one without a board id; each must leave the bloc
    // silent.
    const struct {
        const char *what;
        std::optional<ControlBoardInfo> info;
        std::optional<QString> boardId;
    } cases[] = {{"no information", std::nullopt, kBoardId}, {"no board id", boardInfo(), std::nullopt}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        history.clear();
        // make() replaces the first case's bloc, and history is cleared, so each case sees only
        // its own states.
        make(c.info, c.boardId).add(ConfigurationRequested{});
        // For 50 ms not a single state is published, so the request is dropped rather than
        // failing.
        EXPECT_TRUE(test::holdsFor(std::chrono::milliseconds(50), [&] { return history.isEmpty(); }));
        EXPECT_EQ(bloc->state().readStatus, ConfigurationReadStatus::initial);
        EXPECT_TRUE(exchanges().isEmpty());
    }
}

TEST_P(BoardConfigurationOrchestratorTest, ReadsOneBankOrBothInOrderAndNeverKeepsAStaleSecondBank)
{
    // A second bank left by an earlier board.
    codec().replaceBanks({"01"}, QStringList{"02"});
    // The engine count decides the reads and what the second bank must hold afterwards: 1 engine
    // reads only cbParameters and clears the old "02", while 2 engines read both banks in order
    // and get a1b2.
    const struct {
        int engines;
        QStringList reads;
        std::optional<QStringList> second;
    } cases[] = {
        {1, {"read cbParameters"}, std::nullopt},
        {2, {"read cbParameters", "read cbParametersM2"}, hexOf(kBank2)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.engines);
        // The model is replaced before make(), so the new bloc loads that engine count.
        storeModel(c.engines);
        board().clearJournal();
        history.clear();
        make();
        read();
        EXPECT_EQ(bloc->state().readStatus, ConfigurationReadStatus::success);
        ASSERT_TRUE(bloc->state().boardModel);
        EXPECT_EQ(bloc->state().boardModel->settings.enginesNumber, c.engines);
        EXPECT_TRUE(bloc->state().configurationLoaded);
        EXPECT_EQ(exchanges(), c.reads);
        EXPECT_EQ(codec().parametersHex(), hexOf(kBank1));
        EXPECT_EQ(codec().parametersM2Hex(), c.second);
        // initial -> loading -> loading with the model -> success
        ASSERT_EQ(history.size(), 3);
        EXPECT_FALSE(history[0].boardModel);
        EXPECT_TRUE(history[1].boardModel);
        EXPECT_FALSE(history[1].configurationLoaded);
    }
}

TEST_P(BoardConfigurationOrchestratorTest, AFailedReadAfterAGoodOneKeepsTheModelTheCodecAndTheError)
{
    // The first good read gives the codec both banks, which the failed read must then leave alone.
    make();
    read();
    ASSERT_EQ(bloc->state().readStatus, ConfigurationReadStatus::success);
    // The first bank reads, the second is refused: nothing of it reaches the codec.
    board().setValue(Type::cbParameters, QByteArray::fromHex("ffffffff"));
    board().onRead(Type::cbParametersM2, []() -> QByteArray { throw BleClientException(QStringLiteral("rejected")); });
    read();
    EXPECT_EQ(bloc->state().readStatus, ConfigurationReadStatus::failure);
    ASSERT_TRUE(bloc->state().error);
    EXPECT_TRUE(bloc->state().boardModel);
    // The codec still holds the first read's banks, so the banks reach it only together.
    EXPECT_EQ(codec().parametersHex(), hexOf(kBank1));
    EXPECT_EQ(codec().parametersM2Hex(), hexOf(kBank2));

    // The failure is kept so the next read can be checked against it by pointer.
    const FailurePtr failure = bloc->state().error;
    board().onRead(Type::cbParametersM2, [] { return kBank2; });
    read();
    EXPECT_EQ(bloc->state().readStatus, ConfigurationReadStatus::success);
    // A later successful read leaves the earlier failure in state unchanged: it is the same
    // pointer, not a copy and not cleared.
    EXPECT_EQ(bloc->state().error, failure);
}

TEST_P(BoardConfigurationOrchestratorTest, AMissingBoardModelFailsTheReadWithTheNotFoundFailure)
{
    // No model is stored for "99.9", so the lookup fails before the board is touched.
    make(boardInfo(), QStringLiteral("99.9"));
    read();
    EXPECT_EQ(bloc->state().readStatus, ConfigurationReadStatus::failure);
    ASSERT_TRUE(bloc->state().error);
    EXPECT_EQ(bloc->state().error->translationKey(), QStringLiteral("failures.db_not_found"));
    EXPECT_FALSE(bloc->state().boardModel);
    EXPECT_TRUE(exchanges().isEmpty());
}

TEST_P(BoardConfigurationOrchestratorTest, WritesBank1ThenBank2AndHoldsTheScreenOnAroundIt)
{
    make();
    read();
    editBothBanks();
    board().clearJournal();
    // Requests are cleared so that only this write's publishes are counted below.
    cloud.clearRequests();
    write();
    EXPECT_EQ(bloc->state().writeStatus, ConfigurationWriteStatus::success);
    // The banks are read again first; through the relay each written bank is
    // read back, as a publish does not tell whether it arrived.
    const QStringList expected =
        path() == ConnectionType::bluetooth
            ? QStringList{"read cbParameters", "read cbParametersM2", "write cbParameters 4", "write cbParametersM2 2"}
            : QStringList{"read cbParameters", "read cbParametersM2",    "write cbParameters 4",
                          "read cbParameters", "write cbParametersM2 2", "read cbParametersM2"};
    EXPECT_EQ(exchanges(), expected);
    EXPECT_EQ(board().value(Type::cbParameters), QByteArray::fromHex("330b0cff"));
    EXPECT_EQ(board().value(Type::cbParametersM2), QByteArray::fromHex("a144"));
    // The screen lock is taken once and released once around the whole two-bank write.
    EXPECT_EQ(wakeLock->calls, (QStringList{"enable", "disable"}));
    if (path() == ConnectionType::internet) {
        // The relay carries the bytes as numbers.
        const QList<test::CloudRequest> sent = cloud.requestsTo("POST", QStringLiteral("/mqtt-handler/publish"));
        // One publish per bank. The first carries bank 1 after the edit as an array of numbers, 33
        // 0b 0c ff, and the second goes to the bank 2 topic of kGateway.
        ASSERT_EQ(sent.size(), 2);
        const QJsonObject message = sent[0].json().toObject().value("message").toObject();
        EXPECT_EQ(message.value("Dati").toArray(), (QJsonArray{0x33, 0x0b, 0x0c, 0xff}));
        EXPECT_EQ(sent[1].json().toObject().value("topic").toString(), "devices/GW-7/set_parametersM2");
    }
}

TEST_P(BoardConfigurationOrchestratorTest, AOneEngineBoardGetsOneBankWritten)
{
    // One engine, with a stale second bank primed in the codec: the read drops it, so only bank 1
    // is read and written, with one read-back on the relay.
    storeModel(1);
    codec().replaceBanks({"01"}, QStringList{"02"});
    make();
    read();
    board().clearJournal();
    write();
    EXPECT_EQ(bloc->state().writeStatus, ConfigurationWriteStatus::success);
    QStringList expected{"read cbParameters", "write cbParameters 4"};
    if (path() == ConnectionType::internet)
        expected.append("read cbParameters");
    EXPECT_EQ(exchanges(), expected);
}

TEST_P(BoardConfigurationOrchestratorTest, AFailedBank1WriteSkipsBank2AndReleasesTheScreen)
{
    make();
    read();
    // The journal is cleared after the read so that only the write's exchanges remain.
    board().clearJournal();
    // The relay does not hear from a board it publishes to: there the
    // publish itself fails.
    if (path() == ConnectionType::bluetooth)
        board().failNext(SimOp::write, SimFault::client(QStringLiteral("rejected")));
    else
        cloud.setFault("POST", QStringLiteral("/mqtt-handler/publish"), test::CloudFault{500, {}, {}, false, 1});
    // Cleared after the fault is set, so the count below covers only this write's publishes.
    cloud.clearRequests();
    write();
    EXPECT_EQ(bloc->state().writeStatus, ConfigurationWriteStatus::failure);
    ASSERT_TRUE(bloc->state().error);
    if (path() == ConnectionType::bluetooth) {
        // Bank 1 was attempted after the freshness reads, and bank 2 was never tried.
        EXPECT_EQ(exchanges(), (QStringList{"read cbParameters", "read cbParametersM2", "write cbParameters 4"}));
    } else {
        // A single publish: bank 2 is not sent once bank 1 fails.
        EXPECT_EQ(cloud.requestsTo("POST", QStringLiteral("/mqtt-handler/publish")).size(), 1);
    }
    // The lock is released even though the write failed, and is left off.
    EXPECT_EQ(wakeLock->calls, (QStringList{"enable", "disable"}));
    EXPECT_FALSE(wakeLock->enabled);
    // A failed write does not touch the read status of the earlier successful read.
    EXPECT_EQ(bloc->state().readStatus, ConfigurationReadStatus::success);
}

TEST_P(BoardConfigurationOrchestratorTest, ExchangesNeverOverlapAndRunInArrivalOrder)
{
    make();
    read();
    board().clearJournal();
    // Each exchange takes 20 ms, so the three requests are still queued when the status checks
    // below run.
    board().setRoundTrip(20ms);
    bloc->add(SaveParametersRequested{});
    bloc->add(DiagnosticsRequested{});
    bloc->add(SavePasswordRequested{QStringLiteral("AB12CD")});
    // Each status shows loading at once, while its turn is still to come.
    EXPECT_EQ(bloc->state().writeStatus, ConfigurationWriteStatus::loading);
    EXPECT_EQ(bloc->state().readStatus, ConfigurationReadStatus::loading);
    // writeStatus is shared by the parameter write and the password write, so this can end after
    // the parameter write alone.
    waitFor([](const auto &s) {
        return s.writeStatus == ConfigurationWriteStatus::success && s.readStatus == ConfigurationReadStatus::success;
    });
    const QStringList expected =
        path() == ConnectionType::bluetooth
            ? QStringList{"read cbParameters",      "read cbParametersM2", "write cbParameters 4",
                          "write cbParametersM2 2", "read cbDiagnostics",  "write cbPassword 6"}
            : QStringList{"read cbParameters",  "read cbParametersM2",    "write cbParameters 4",
                          "read cbParameters",  "write cbParametersM2 2", "read cbParametersM2",
                          "read cbDiagnostics", "write cbPassword 6",     "read cbPassword"};
    // The journal is therefore polled until the six Bluetooth or nine relay exchanges appear in
    // order. On the relay the password write is followed by a read-back, as each bank write is.
    EXPECT_TRUE(waitUntil([&] { return exchanges() == expected; })) << exchanges().join(", ").toStdString();
}

TEST_P(BoardConfigurationOrchestratorTest, DiagnosticsReplaceTheBoardInformationAndAFailureKeepsIt)
{
    make();
    // Sent before any read, so no model is loaded yet.
    bloc->add(DiagnosticsRequested{});
    // Without a model there is no layout to decode with.
    waitFor([](const auto &s) { return s.readStatus == ConfigurationReadStatus::failure; });
    EXPECT_EQ(bloc->state().boardInfo, boardInfo());
    EXPECT_TRUE(exchanges().isEmpty());

    read();
    bloc->add(DiagnosticsRequested{});
    waitFor([](const auto &s) { return s.readStatus != ConfigurationReadStatus::loading; });
    // The expectation decodes the same block the board holds, using the loaded model's diagnostics
    // layout.
    const ControlBoardInfo expected =
        ControlBoardInfo::fromHex(hexOf(diagnosticsBlock(7)), bloc->state().boardModel->settings.diagnostics);
    EXPECT_EQ(bloc->state().readStatus, ConfigurationReadStatus::success);
    EXPECT_EQ(bloc->state().boardInfo, expected);

    // Only the next read fails, so the diagnostics request gets the fault.
    board().failNext(SimOp::read, SimFault::client(QStringLiteral("rejected")));
    bloc->add(DiagnosticsRequested{});
    waitFor([](const auto &s) { return s.readStatus == ConfigurationReadStatus::failure; });
    // The failure keeps the information decoded by the last good diagnostics read.
    EXPECT_EQ(bloc->state().boardInfo, expected);
}

TEST_P(BoardConfigurationOrchestratorTest, ThePasswordReachesTheBoardAsOneBytePerCharacter)
{
    // No read comes first: a password write does not need the configuration to be loaded.
    make();
    // Every log of the way there, fully on: none of them names the password.
    const test::LogCapture logs(
        QStringList{"kelvora.board_configuration", "kelvora.bluetooth", "kelvora.mqtt", "kelvora.network"});
    bloc->add(SavePasswordRequested{QStringLiteral("Zx9Q01")});
    waitFor([](const auto &s) { return s.writeStatus != ConfigurationWriteStatus::loading; });
    EXPECT_EQ(bloc->state().writeStatus, ConfigurationWriteStatus::success);
    // The board holds the six characters as six bytes.
    EXPECT_EQ(board().value(Type::cbPassword), QByteArray("Zx9Q01"));
    // Unlike a parameter write, a password write does not take the screen lock.
    EXPECT_TRUE(wakeLock->calls.isEmpty());
    // The capture is checked to be non-empty, so the search below cannot pass over empty logs.
    EXPECT_FALSE(logs.messages().isEmpty());
    for (const QString &line : logs.messages())
        EXPECT_FALSE(line.contains(QStringLiteral("Zx9Q01"))) << line.toStdString();

    // A character the board cannot take is refused, never sent mangled.
    board().clearJournal();
    bloc->add(SavePasswordRequested{QStringLiteral("Zx9Q0\u00e9")});
    waitFor([](const auto &s) { return s.writeStatus != ConfigurationWriteStatus::loading; });
    if (path() == ConnectionType::bluetooth) {
        EXPECT_EQ(bloc->state().writeStatus, ConfigurationWriteStatus::failure);
        EXPECT_TRUE(exchanges().isEmpty());
    }
}

TEST_P(BoardConfigurationOrchestratorTest, ABlockChangedOnTheBoardSinceItWasReadIsNeverWrittenOver)
{
    make();
    read();
    // A firmware update restarts the board with a block of its own.
    const QByteArray restarted = QByteArray::fromHex("01020304");
    // Set after the read, so the block the bloc read no longer matches the board.
    board().setValue(Type::cbParameters, restarted);
    codec().writeDipSwitches(1, {1, 0, 1});
    writeRefusedAsStale();
    // The board still holds its own block; the edited codec was not written over it.
    EXPECT_EQ(board().value(Type::cbParameters), restarted);

    // Read again, the change goes onto the board's own block.
    read();
    // The same DIP edit is applied to the freshly read 01020304 and gives 01020500: only the last
    // two bytes change.
    codec().writeDipSwitches(1, {1, 0, 1});
    write();
    EXPECT_EQ(bloc->state().writeStatus, ConfigurationWriteStatus::success);
    EXPECT_EQ(board().value(Type::cbParameters), QByteArray::fromHex("01020500"));
}

// What this session sent counts as its own only until the next read: once the
// board is read again, the banks an earlier write sent are someone else's if
// they come back, and a board set back to them since the read is refused.
TEST_P(BoardConfigurationOrchestratorTest, AfterAFreshReadBanksSentEarlierNoLongerCountAsThisSessionsOwn)
{
    make();
    read();
    editBothBanks();
    write();
    // The session's own write is done, so the board holds what it sent.
    ASSERT_EQ(bloc->state().writeStatus, ConfigurationWriteStatus::success);
    const QByteArray sent1 = QByteArray::fromHex("330b0cff");
    const QByteArray sent2 = QByteArray::fromHex("a144");
    ASSERT_EQ(board().value(Type::cbParameters), sent1);

    // Someone else changes the board; this session reads it again.
    board().setValue(Type::cbParameters, QByteArray::fromHex("01020304"));
    board().setValue(Type::cbParametersM2, QByteArray::fromHex("0506"));
    // This read makes the board's new block the session's base, and the earlier sent banks stop
    // counting as its own.
    read();
    ASSERT_EQ(bloc->state().readStatus, ConfigurationReadStatus::success);
    // And sets it back to what this session sent before that read.
    board().setValue(Type::cbParameters, sent1);
    board().setValue(Type::cbParametersM2, sent2);
    // Any edit will do; the write must fail at the freshness check, before anything is sent.
    codec().writeParameter(3, DataType::byte, 0x77);
    writeRefusedAsStale();
    // Both banks are left as they were set back to.
    EXPECT_EQ(board().value(Type::cbParameters), sent1);
    EXPECT_EQ(board().value(Type::cbParametersM2), sent2);
}

TEST_P(BoardConfigurationOrchestratorTest, ShortOrEmptyBanksAreRefusedOnReadWriteAndSave)
{
    // The model reaches 4 bytes of the first bank and 2 of the second.
    const struct {
        const char *what;
        QByteArray first;
        QByteArray second;
    } reads[] = {
        {"an empty first bank", {}, kBank2},
        {"a short first bank", QByteArray::fromHex("0a0b0c"), kBank2},
        {"an empty second bank", kBank1, {}},
        {"a short second bank", kBank1, QByteArray::fromHex("a1")},
    };
    for (const auto &c : reads) {
        SCOPED_TRACE(c.what);
        // Each case primes the codec with "01" and "02", so a partial result reaching it would
        // show.
        codec().replaceBanks({"01"}, QStringList{"02"});
        board().setValue(Type::cbParameters, c.first);
        board().setValue(Type::cbParametersM2, c.second);
        // A new bloc for each case, so no earlier success counts as loaded.
        make();
        read();
        EXPECT_EQ(bloc->state().readStatus, ConfigurationReadStatus::failure);
        ASSERT_TRUE(bloc->state().error);
        EXPECT_EQ(bloc->state().error->translationKey(), QStringLiteral("failures.incomplete_configuration"));
        EXPECT_FALSE(bloc->state().configurationLoaded);
        EXPECT_EQ(codec().parametersHex(), QStringList{"01"}) << "nothing of it reaches the codec";
    }

    // A complete board, so the read succeeds and the checks below test only what the codec holds.
    board().setValue(Type::cbParameters, kBank1);
    board().setValue(Type::cbParametersM2, kBank2);
    make();
    read();
    ASSERT_EQ(bloc->state().readStatus, ConfigurationReadStatus::success);
    const struct {
        const char *what;
        QStringList first;
        std::optional<QStringList> second;
    } held[] = {
        {"an empty first bank", {}, hexOf(kBank2)},
        {"a short second bank", hexOf(kBank1), QStringList{"a1"}},
    };
    for (const auto &c : held) {
        SCOPED_TRACE(c.what);
        codec().replaceBanks(c.first, c.second);
        board().clearJournal();
        // Refused before any exchange, as the empty journal shows.
        write();
        EXPECT_EQ(bloc->state().writeStatus, ConfigurationWriteStatus::failure);
        ASSERT_TRUE(bloc->state().error);
        EXPECT_EQ(bloc->state().error->translationKey(), QStringLiteral("failures.incomplete_configuration"));
        EXPECT_TRUE(exchanges().isEmpty());
        // Saving the same short banks is refused with the same failure.
        bloc->add(SaveConfigurationRequested{QStringLiteral("Gate"), QString()});
        waitFor([](const auto &s) { return s.saveStatus != ConfigurationSaveStatus::loading; });
        EXPECT_EQ(bloc->state().saveStatus, ConfigurationSaveStatus::failure);
        ASSERT_TRUE(bloc->state().error);
        EXPECT_EQ(bloc->state().error->translationKey(), QStringLiteral("failures.incomplete_configuration"));
    }
    // No entry was stored by any of the refused saves.
    EXPECT_THROW(runTask(serviceLocator().get<ControlBoardEntryService>().findOne(1)), DbNotFoundFailure);
    // The board keeps its original bank 1.
    EXPECT_EQ(board().value(Type::cbParameters), kBank1);
}

TEST_P(BoardConfigurationOrchestratorTest, NothingIsWrittenOrSavedBeforeThisBoardsBlockIsRead)
{
    // The previous board's block is still in the codec.
    codec().replaceBanks(hexOf(QByteArray::fromHex("99999999")), hexOf(QByteArray::fromHex("9999")));
    const struct {
        const char *what;
        bool failedRead;
    } cases[] = {{"never read", false}, {"the read failed", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A new bloc for each case, so the failed-read case does not inherit the first case's
        // state.
        make();
        if (c.failedRead) {
            // Only the next read fails, so the read ends in failure without loading anything.
            board().failNext(SimOp::read, SimFault::client(QStringLiteral("rejected")));
            read();
            ASSERT_EQ(bloc->state().readStatus, ConfigurationReadStatus::failure);
        }
        board().clearJournal();
        write();
        EXPECT_EQ(bloc->state().writeStatus, ConfigurationWriteStatus::failure);
        ASSERT_TRUE(bloc->state().error);
        EXPECT_EQ(bloc->state().error->translationKey(), QStringLiteral("failures.configuration_not_loaded"));
        bloc->add(SaveConfigurationRequested{QStringLiteral("Gate"), QString()});
        waitFor([](const auto &s) { return s.saveStatus != ConfigurationSaveStatus::loading; });
        EXPECT_EQ(bloc->state().saveStatus, ConfigurationSaveStatus::failure);
        ASSERT_TRUE(bloc->state().error);
        EXPECT_EQ(bloc->state().error->translationKey(), QStringLiteral("failures.configuration_not_loaded"));
        // Both the write and the save were refused before any exchange with the board.
        EXPECT_TRUE(exchanges().isEmpty());
    }
    // The board still holds its own bank 1, not the primed 99999999.
    EXPECT_EQ(board().value(Type::cbParameters), kBank1);
    EXPECT_THROW(runTask(serviceLocator().get<ControlBoardEntryService>().findOne(1)), DbNotFoundFailure);
}

TEST_P(BoardConfigurationOrchestratorTest, SavingGivesABoardEntryWithTheBlockAndFirmwareVersionEveryTime)
{
    make();
    read();
    // Two saves give two entries, with ids 1 and 2 in that order; a second save does not overwrite
    // the first.
    for (int i = 1; i <= 2; ++i) {
        bloc->add(SaveConfigurationRequested{QStringLiteral("Gate %1").arg(i), QStringLiteral("Via Roma 1")});
        waitFor([](const auto &s) { return s.saveStatus != ConfigurationSaveStatus::loading; });
        ASSERT_EQ(bloc->state().saveStatus, ConfigurationSaveStatus::success);
        const ControlBoardEntry entry = runTask(serviceLocator().get<ControlBoardEntryService>().findOne(i));
        EXPECT_EQ(entry.name, QStringLiteral("Gate %1").arg(i));
        EXPECT_EQ(entry.address, QStringLiteral("Via Roma 1"));
        // The firmware version comes from the board information the bloc was made with.
        EXPECT_EQ(entry.firmwareVersion, QStringLiteral("3.7"));
        EXPECT_EQ(entry.controlBoardModel.externalCode, kBoardId);
        // The saved configuration holds both banks as arrays of hex strings, in the order they
        // were read.
        EXPECT_EQ(QJsonDocument::fromJson(entry.configuration.toUtf8()).object(),
                  test::jsonObject(R"({"parameters": ["0a", "0b", "0c", "ff"], "parametersM2": ["a1", "b2"]})"));
    }
}

TEST_P(BoardConfigurationOrchestratorTest, SavingWithoutABoardModelFailsAndStoresNothing)
{
    make();
    // Sent before any read, so no board model is loaded yet.
    bloc->add(SaveConfigurationRequested{QStringLiteral("Gate"), QString()});
    waitFor([](const auto &s) { return s.saveStatus != ConfigurationSaveStatus::loading; });
    EXPECT_EQ(bloc->state().saveStatus, ConfigurationSaveStatus::failure);
    // A save request does not start a read on its own.
    EXPECT_EQ(bloc->state().readStatus, ConfigurationReadStatus::initial);
    EXPECT_THROW(runTask(serviceLocator().get<ControlBoardEntryService>().findOne(1)), DbNotFoundFailure);
}

// The earlier build saves over the internet only through a gateway that a
// pulled entry with a model names.
class EarlierBuildBoardSaveTest : public BoardConfigurationOrchestratorTest {
protected:
    BuildVariant variant() const override { return BuildVariant::previous; }

    // Sends a save with a fixed address, waits for it to leave loading and returns its status.
    ConfigurationSaveStatus save(const QString &name)
    {
        bloc->add(SaveConfigurationRequested{name, QStringLiteral("Via Roma 1")});
        waitFor([](const auto &s) { return s.saveStatus != ConfigurationSaveStatus::loading; });
        return bloc->state().saveStatus;
    }
};

TEST_P(EarlierBuildBoardSaveTest, SavingOverTheInternetLooksTheGatewayUpAndBluetoothNever)
{
    // GW-7 as the gateway list stores it: no entry names it yet.
    runTask(serviceLocator().get<GatewayService>().pullOne(GatewayRelationApiDTO::fromJson(
        test::changed(test::jsonObject(test::kGatewayJson), {{"gatewayId", kGateway}}))));
    make();
    read();
    // Captures only the gateways category, to count lookups during the saves.
    test::LogCapture log(QStringLiteral("kelvora.gateways"));
    if (path() == ConnectionType::internet) {
        // On the internet path the save needs a gateway that a pulled entry names; this one has
        // none, so it fails not-found and stores nothing.
        EXPECT_EQ(save(QStringLiteral("Gate")), ConfigurationSaveStatus::failure);
        ASSERT_TRUE(bloc->state().error);
        EXPECT_EQ(bloc->state().error->translationKey(), QStringLiteral("failures.db_not_found"));
        EXPECT_THROW(runTask(serviceLocator().get<ControlBoardEntryService>().findOne(1)), DbNotFoundFailure)
            << "nothing is stored";
        // Exactly one lookup is logged, for kGateway.
        EXPECT_EQ(log.messages(), QStringList{QStringLiteral("Finding gateway with gatewayId: GW-7")});
    } else {
        EXPECT_EQ(save(QStringLiteral("Gate")), ConfigurationSaveStatus::success);
        EXPECT_TRUE(log.messages().isEmpty()) << "Bluetooth never looks a gateway up";
    }

    // An entry on the cloud names GW-7: once pulled, the gateway is linked to it.
    cloud.state().controlBoardModels.append(test::jsonObject(test::modelJson()));
    const QJsonObject pulled =
        test::changed(test::jsonObject(test::entryJson()),
                      {{"id", 40},
                       {"documentId", "e40"},
                       {"gateway", test::changed(test::jsonObject(test::kGatewayJson), {{"gatewayId", kGateway}})}});
    runTask(serviceLocator().get<ControlBoardEntryService>().pullOne(ControlBoardEntryApiDTO::fromJson(pulled)));
    // With the gateway now linked, the internet save succeeds too.
    EXPECT_EQ(save(QStringLiteral("Gate again")), ConfigurationSaveStatus::success);
    QStringList names;
    for (const ControlBoardEntrySimple &entry :
         runTask(serviceLocator().get<ControlBoardEntryService>().findAll(FindAllRequest{})))
        names << entry.name;
    // Names are sorted so the comparison does not depend on entry order.
    names.sort();
    // The pulled entry supplies "Villa gate"; the internet path lacks "Gate" because its first
    // save failed.
    const QStringList expected = path() == ConnectionType::internet ? QStringList{"Gate again", "Villa gate"}
                                                                    : QStringList{"Gate", "Gate again", "Villa gate"};
    EXPECT_EQ(names, expected);
}

INSTANTIATE_TEST_SUITE_P(BothPaths, EarlierBuildBoardSaveTest,
                         ::testing::Values(ConnectionType::bluetooth, ConnectionType::internet),
                         [](const auto &info) { return enumName(info.param).toStdString(); });

// Through the relay a write is published and a publish has no outcome: each
// is read back and compared.
class RelayedBoardWriteTest : public BoardConfigurationOrchestratorTest {
protected:
    // The walk-through seed (README, scripts/run --demo) on the cloud: its
    // board model pulled here, its gateways answering; gives GW-0005.
    std::shared_ptr<test::SimulatedGateway> walkThroughGateway()
    {
        // The seed is a file under the source directory given by the environment variable; a
        // failed open is reported, but the code goes on.
        QFile file(qEnvironmentVariable("KELVORA_SOURCE_DIR") + "/tests/support/tools/internet_walk_seed.json");
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QJsonObject seed = QJsonDocument::fromJson(file.readAll()).object();
        // Only the seed's first board model is pulled into the database.
        runTask(serviceLocator().get<ControlBoardModelService>().pullOne(
            ControlBoardModelApiDTO::fromJson(seed.value("controlBoardModels").toArray().first().toObject())));
        // The seed's relay entries are attached, and exactly two are expected.
        EXPECT_EQ(cloud.relay().attachSeeded(seed.value("relay").toArray()), 2);
        std::shared_ptr<test::SimulatedGateway> gateway = cloud.relay().gateway(QStringLiteral("GW-0005"));
        // EXPECT rather than ASSERT, so a missing gateway comes back as null; callers assert on
        // it.
        EXPECT_TRUE(gateway);
        return gateway;
    }
};

TEST_P(RelayedBoardWriteTest, AnOfflineGatewayFailsTheWriteAndThePasswordThatNeverArrived)
{
    make();
    read();
    // The gateway goes offline after a good read, so only the write path sees it.
    cloud.relay().gateway(kGateway)->setOnline(false);
    // Cleared here, so the empty journal at the end covers both the write and the password.
    board().clearJournal();
    codec().writeParameter(0, DataType::byte, 0x33);
    write();
    EXPECT_EQ(bloc->state().writeStatus, ConfigurationWriteStatus::failure);

    // The password goes through the same offline gateway.
    bloc->add(SavePasswordRequested{QStringLiteral("AB12CD")});
    waitFor([](const auto &s) { return s.writeStatus != ConfigurationWriteStatus::loading; });
    EXPECT_EQ(bloc->state().writeStatus, ConfigurationWriteStatus::failure);
    ASSERT_TRUE(bloc->state().error);
    EXPECT_EQ(bloc->state().error->translationKey(), QStringLiteral("failures.unconfirmed_write"));
    // Nothing reached the board, yet the failure is unconfirmed rather than a send error, since a
    // publish does not report whether it arrived.
    EXPECT_TRUE(board().journal().isEmpty());
}

TEST_P(RelayedBoardWriteTest, ABoardLostBeforeBank2FailsTheWriteAndARetryFinishesIt)
{
    make();
    read();
    editBothBanks();
    // The gateway loses the board as bank 2 arrives; the publish still "succeeds".
    board().dropLinkAtWrite(2);
    write();
    EXPECT_EQ(bloc->state().writeStatus, ConfigurationWriteStatus::failure);
    ASSERT_TRUE(bloc->state().error);
    EXPECT_EQ(bloc->state().error->translationKey(), QStringLiteral("failures.unconfirmed_write"));
    // Bank 1 arrived as edited, and bank 2 still holds the old a1b2.
    EXPECT_EQ(board().value(Type::cbParameters), QByteArray::fromHex("330b0cff"));
    EXPECT_EQ(board().value(Type::cbParametersM2), kBank2);

    // Bank 1 as written is what the board holds now: the retry is not stale.
    write();
    // The retry writes bank 2, which now holds a144.
    EXPECT_EQ(bloc->state().writeStatus, ConfigurationWriteStatus::success);
    EXPECT_EQ(board().value(Type::cbParametersM2), QByteArray::fromHex("a144"));
}

// A write that reached the board but whose read-back was lost fails as
// unconfirmed; the retry finds this session's own block on the board, which
// is nobody else's change, and goes through.
TEST_P(RelayedBoardWriteTest, AWriteThatReachedTheBoardUnconfirmedCanBeRetried)
{
    const struct {
        const char *what;
        // The gateway request whose reply is lost; get_parameters stands for bank 1 and
        // get_parametersM2 for bank 2.
        QString lostRead; // the second read of it is the confirmation
    } cases[] = {
        {"bank 1's confirmation lost", QStringLiteral("get_parameters")},
        {"bank 2's confirmation lost", QStringLiteral("get_parametersM2")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case restores the board's banks and makes a new bloc, so it starts from the
        // original block.
        board().setValue(Type::cbParameters, kBank1);
        board().setValue(Type::cbParametersM2, kBank2);
        make();
        read();
        editBothBanks();
        // Loses a reply on one of the gateway's read requests, as set up per case.
        cloud.relay().gateway(kGateway)->loseNext(c.lostRead, 1, 1);
        write();
        EXPECT_EQ(bloc->state().writeStatus, ConfigurationWriteStatus::failure);
        ASSERT_TRUE(bloc->state().error);
        EXPECT_EQ(bloc->state().error->translationKey(), QStringLiteral("failures.unconfirmed_write"));
        // The write reached the board even though it was reported unconfirmed.
        EXPECT_EQ(board().value(Type::cbParameters), QByteArray::fromHex("330b0cff"));

        // The freshness check finds the block this session sent and lets the retry through.
        write();
        EXPECT_EQ(bloc->state().writeStatus, ConfigurationWriteStatus::success);
        EXPECT_EQ(board().value(Type::cbParameters), QByteArray::fromHex("330b0cff"));
        EXPECT_EQ(board().value(Type::cbParametersM2), QByteArray::fromHex("a144"));
    }

    // A block that is neither the one read nor the one sent is still refused.
    board().setValue(Type::cbParameters, kBank1);
    board().setValue(Type::cbParametersM2, kBank2);
    make();
    read();
    editBothBanks();
    // Bank 1's confirmation is lost, so the write stays unconfirmed.
    cloud.relay().gateway(kGateway)->loseNext(QStringLiteral("get_parameters"), 1, 1);
    write();
    ASSERT_EQ(bloc->state().writeStatus, ConfigurationWriteStatus::failure);
    const QByteArray elsewhere = QByteArray::fromHex("01020304");
    // The board now holds a block that is neither the one read nor the one sent.
    board().setValue(Type::cbParameters, elsewhere);
    write();
    EXPECT_EQ(bloc->state().writeStatus, ConfigurationWriteStatus::failure);
    ASSERT_TRUE(bloc->state().error);
    EXPECT_EQ(bloc->state().error->translationKey(), QStringLiteral("failures.stale_configuration"));
    // The refused write left the other block in place.
    EXPECT_EQ(board().value(Type::cbParameters), elsewhere);
}

TEST_P(RelayedBoardWriteTest, APasswordTheBoardDoesNotKeepIsNotConfirmed)
{
    make();
    // The board takes the write and keeps its old password.
    board().setValue(Type::cbPassword, QByteArray("111111"));
    // The write handler stores nothing, so the board keeps 111111.
    board().onWrite(Type::cbPassword, [](const QByteArray &) { return QList<QByteArray>{}; });
    bloc->add(SavePasswordRequested{QStringLiteral("AB12CD")});
    waitFor([](const auto &s) { return s.writeStatus != ConfigurationWriteStatus::loading; });
    EXPECT_EQ(bloc->state().writeStatus, ConfigurationWriteStatus::failure);
    ASSERT_TRUE(bloc->state().error);
    EXPECT_EQ(bloc->state().error->translationKey(), QStringLiteral("failures.unconfirmed_write"));
    // The failure's message does not carry the password that was sent.
    EXPECT_FALSE(bloc->state().error->message().contains(QStringLiteral("AB12CD")));
}

// The README's walk through the internet path shows the seeded board's values.
TEST_P(RelayedBoardWriteTest, TheInternetWalkSeedGivesItsBoardACompleteBlock)
{
    const std::shared_ptr<test::SimulatedGateway> gateway = walkThroughGateway();
    ASSERT_TRUE(gateway);

    // Built directly rather than through make(), with the seeded gateway's id, so history records
    // nothing in this test.
    bloc = std::make_unique<Orchestrator>(boardInfo(), kBoardId, ConnectionType::internet, gateway->id(), services());
    read();
    ASSERT_EQ(bloc->state().readStatus, ConfigurationReadStatus::success);
    // Parameter 0 read as a word is 600, and parameter 2 read as a byte is 30.
    EXPECT_EQ(codec().readParameter(0, DataType::word), 600);
    EXPECT_EQ(codec().readParameter(2, DataType::byte), 30);
    // Parameter 1 lives in the bank chooseBankFor selects; useFirstBank switches back afterwards.
    codec().chooseBankFor(1, *bloc->state().boardModel);
    EXPECT_EQ(codec().readParameter(1, DataType::byte), 3);
    codec().useFirstBank();
    // TearDown checks only the fixture's own boards, so the seeded board's release is awaited
    // here.
    EXPECT_TRUE(waitUntil([&] { return !gateway->board()->isBusy() && !gateway->board()->isConnected(); }));
}

// The demo's board (scripts/run --demo), as a new user first edits it: each
// output shows one of its options at first, and again after "Off" is written
// and the board is read anew, and the DIP switches and the parameters keep
// their values through it.
TEST_P(RelayedBoardWriteTest, TheDemoBoardShowsKnownOutputsAtFirstAndAfterAWriteAndAReconnect)
{
    const std::shared_ptr<test::SimulatedGateway> gateway = walkThroughGateway();
    ASSERT_TRUE(gateway);

    // A visit of the board: a new session reads it.
    const auto connect = [&] {
        // The earlier session is dropped, and its board must go idle and disconnected before a new
        // one starts.
        bloc.reset();
        ASSERT_TRUE(waitUntil([&] { return !gateway->board()->isBusy() && !gateway->board()->isConnected(); }));
        // A fresh codec, so the new session shows only what it reads; services() passes this
        // document to the new bloc.
        document = std::make_shared<BoardConfigurationDocument>();
        bloc =
            std::make_unique<Orchestrator>(boardInfo(), kBoardId, ConnectionType::internet, gateway->id(), services());
        read();
        // These ASSERTs only return from the lambda; ASSERT_NO_FATAL_FAILURE at each call stops
        // the test.
        ASSERT_EQ(bloc->state().readStatus, ConfigurationReadStatus::success);
        ASSERT_TRUE(bloc->state().boardModel);
    };
    // What the outputs list shows: each function's value, or "unknown" with its number.
    const auto outputsShown = [&] {
        QStringList shown;
        for (const ControlBoardOutput &output : bloc->state().boardModel->settings.outputs) {
            // One value per function of the output, read from the output's access index.
            const QList<int> nibbles = codec().readOutput(output.accessIndex);
            for (qsizetype i = 0; i < output.functions.size(); ++i) {
                const ControlBoardOutputFunction &function = output.functions.at(i);
                // The function's option with that value; when none matches, the value is shown as
                // unknown with its number.
                const auto option =
                    std::find_if(function.values.cbegin(), function.values.cend(),
                                 [&](const ControlBoardOutputFunctionValue &v) { return v.value == nibbles.at(i); });
                shown.append(function.text.short_ + QLatin1Char('=') +
                             (option == function.values.cend() ? QStringLiteral("unknown (%1)").arg(nibbles.at(i))
                                                               : option->text.short_));
            }
        }
        return shown;
    };
    const auto others = [&] {
        // Every DIP switch group and every parameter of the first bank, for comparison across the
        // write and the reconnect.
        const ControlBoardModelSettings &settings = bloc->state().boardModel->settings;
        QList<QList<int>> values;
        for (const ControlBoardDipSwitch &group : settings.dipSwitches)
            values.append(codec().readDipSwitches(group.accessIndex));
        // parameters.value(0) gives an empty list when the model has no parameter banks.
        for (const ControlBoardParameter &param : settings.parameters.value(0))
            values.append({codec().readParameter(param.accessIndex, param.data.type)});
        return values;
    };

    ASSERT_NO_FATAL_FAILURE(connect());
    // Before any edit, every function shows a known option.
    EXPECT_FALSE(outputsShown().join(u',').contains(QLatin1String("unknown")))
        << outputsShown().join(u',').toStdString();
    const QList<QList<int>> before = others();

    const ControlBoardOutput output = bloc->state().boardModel->settings.outputs.constFirst();
    QList<int> nibbles = codec().readOutput(output.accessIndex);
    // Only the first function's value is changed; the others keep what was read.
    nibbles[0] = output.functions.constFirst().values.constFirst().value; // "Off"
    codec().writeOutput(output.accessIndex, nibbles);
    write();
    // On this path a success includes the read-back of each written bank.
    ASSERT_EQ(bloc->state().writeStatus, ConfigurationWriteStatus::success);

    ASSERT_NO_FATAL_FAILURE(connect());
    // After the new session's read, the first function shows the written option.
    EXPECT_EQ(outputsShown().constFirst(), QStringLiteral("out.1=off")) << outputsShown().join(u',').toStdString();
    // The DIP switches and the parameters read the same as before the write and the reconnect.
    EXPECT_EQ(others(), before) << "the output's word holds a DIP switch or a parameter too";
}

// The relay suite runs only on the internet path.
INSTANTIATE_TEST_SUITE_P(Relay, RelayedBoardWriteTest, ::testing::Values(ConnectionType::internet),
                         [](const auto &info) { return enumName(info.param).toStdString(); });

} // namespace
} // namespace kelvora
