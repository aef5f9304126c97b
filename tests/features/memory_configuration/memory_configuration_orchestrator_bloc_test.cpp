/*
 * Exercises MemoryConfigurationOrchestratorBloc end to end: radio learning and search, memory
 * import, password handling, saving, virtual-remote linking and refreshing found remotes.
 * Operations go in through add(), and tests poll state() with waitFor, while a stateChanged
 * connection appends every emitted state to history for checks on passing states such as warnings.
 * The bloc talks either to a SimulatedBluetooth board or, for ConnectionType::internet, through
 * the cloud double's relay to a second simulated board behind gateway GW-7.
 * SimulatedReceiverMemory objects give each board slots, a password and a lock. Timings carries a
 * hand-moved clock and short timeouts, and TearDown requires every board to end idle, disconnected
 * and with no notifications on.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QTest>

#include "core/config/env.h"
#include "core/database/app_database.h"
#include "core/exceptions/failures/bluetooth_failures.h"
#include "core/platform/screen_wake_lock.h"
#include "core/platform/secure_store.h"
#include "core/storage/secure_storage_service.h"
#include "features/memory_configuration/bloc/memory_configuration_cubits.h"
#include "features/memory_configuration/bloc/memory_configuration_orchestrator_bloc.h"
#include "features/memory_configuration/memory_configuration_document.h"
#include "features/memory_configuration/utils/memory_codec.h"
#include "features/memory_configuration/utils/memory_slot_record.h"
#include "features/memory_configuration/utils/remote_codec.h"
#include "features/memory_configuration/utils/remote_radio_frame.h"
#include "models/record_fixtures.h"
#include "services/app_service.h"
#include "services/memory_service.h"
#include "services/memory_type_service.h"
#include "services/mqtt_service.h"
#include "services/remote_button_service.h"
#include "services/remote_service.h"
#include "services/settings_service.h"
#include "services/user_service.h"
#include "support/cloud_double.h"
#include "support/cloud_relay.h"
#include "support/database_support.h"
#include "support/fake_screen_wake_lock.h"
#include "support/json_support.h"
#include "support/log_capture.h"
#include "support/memory_services_support.h"
#include "support/run_task.h"
#include "support/seeded_user.h"
#include "support/simulated_bluetooth.h"
#include "support/simulated_receiver_memory.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

using test::AckMode;
using test::runTask;
using test::SimFault;
using test::SimOp;
using test::waitUntil;
using Type = BluetoothCharacteristicType;
using Orchestrator = MemoryConfigurationOrchestratorBloc;
using namespace std::chrono_literals;

// The gateway the relay board is attached under. make() passes it as the device id for internet
// connections.
const QString kGateway = QStringLiteral("GW-7");
// Status replies for a 30-slot receiver. The password tests give the receiver the Locked variant,
// which differs only in its last byte and leads the orchestrator to ask for the password first.
const QByteArray kStatus30(QByteArray("\x01\x00\x00", 3));
const QByteArray kStatus30Locked(QByteArray("\x01\x00\x01", 3));

// Encodes a radio frame as a pressed remote sends it to the receiver memory. The defaults give key
// 4 and counter 1.
QByteArray frame(quint32 code, int key = 4, int counter = 1)
{
    return RemoteRadioFrame{code, key, counter}.toBytes();
}

// Encodes one slot's record with the counter fixed at 7. The slot argument should match the index
// the record is stored at, because the index test below treats a mismatch as a bad reply.
QByteArray slotRecord(int slot, quint32 code, int key = 4, int channel = 1)
{
    return MemorySlotRecord{slot, code, key, channel, 7}.toBytes();
}

// Builds a remote named "R <code>" with counter 7. Only physical remotes get a button (order 2 and
// channel 3 by default); virtual ones have none.
Remote remote(const QString &code, RemoteType type = RemoteType::physical, int order = 2, int channel = 3)
{
    Remote r;
    r.name = QStringLiteral("R ") + code;
    r.code = code;
    r.type = type;
    r.counter = QStringLiteral("7");
    if (type == RemoteType::physical) {
        RemoteButton button;
        button.order = order;
        button.channel = channel;
        r.remoteButtons = QList<RemoteButton>{button};
    }
    return r;
}

QStringList codesOf(const QList<Remote> &remotes)
{
    QStringList codes;
    for (const Remote &r : remotes)
        codes.append(r.code);
    return codes;
}

// The orchestrator over a simulated board with a receiver memory, the cloud
// double's relay to a second board behind gateway GW-7, and a real database.
class MemoryConfigurationOrchestratorTest : public test::KelvoraTest {
protected:
    // The relay board is attached to GW-7 and the fake wake lock installed before any orchestrator
    // is made. Timings.now reads the fixture's clock field, which tests advance by hand, and all
    // three timeouts are 300 ms so failures surface quickly.
    void SetUp() override
    {
        KelvoraTest::SetUp();
        ASSERT_TRUE(startKeychain());
        ASSERT_TRUE(cloud.start());
        test::useCloudDouble(cloud);
        test::registerMemoryConfigurationServices(tempPath(QStringLiteral("memories.sqlite")));
        ble = std::make_unique<test::SimulatedBluetooth>();
        document = test::newMemoryDocument();
        relayBoard = std::make_shared<test::SimulatedBoard>(QStringLiteral("D4:3C:5E:00:00:07"));
        cloud.relay().attach(kGateway, relayBoard);
        wakeLock = std::make_shared<test::FakeScreenWakeLock>();
        ScreenWakeLock::setInstance(wakeLock);
        timings.now = [this] { return clock; };
        timings.searchTimeout = 300ms;
        timings.linkAckTimeout = 300ms;
        timings.slotAckTimeout = 300ms;
        signIn(test::kUserJson);
    }

    // The bloc and document go first, so the orchestrator can give its links back. Then each board
    // must become idle and disconnected within waitUntil, with none of the four notification
    // characteristics left on; the board's journal is printed if it does not.
    void TearDown() override
    {
        bloc.reset();
        document.reset();
        // Whatever a test did, every connection and subscription was given back.
        for (test::SimulatedBoard *board : {ble->board.get(), relayBoard.get()}) {
            EXPECT_TRUE(waitUntil([board] { return !board->isBusy() && !board->isConnected(); }))
                << board->journalText().join(QStringLiteral(", ")).toStdString();
            for (Type type : {Type::rcTransmission, Type::rcSubstitution, Type::eeRead, Type::eeWrite})
                EXPECT_FALSE(board->isNotifying(type));
        }
        ScreenWakeLock::setInstance(nullptr);
        memory.reset();
        relayMemory.reset();
        ble.reset();
        Env::clear();
        KelvoraTest::TearDown();
    }

    // Seeds the cloud with the user, optionally changed (for example to the technician role),
    // pulls the default memory type and sets the current email. Calling it again switches the user
    // for the rest of a test.
    void signIn(const char *userJson, const QJsonObject &changes = {})
    {
        const QJsonObject user = test::changed(test::jsonObject(userJson), changes);
        test::seedCurrentUser(cloud, user, false);
        runTask(serviceLocator().get<MemoryTypeService>().pullOne(
            MemoryTypeApiDTO::fromJson(test::jsonObject(test::kMemoryTypeJson))));
        runTask(serviceLocator().get<AppService>().setCurrentUserEmail(user.value("email").toString()));
    }

    // Replaces any earlier bloc. path chooses the device id (the simulated device or kGateway),
    // and attached says whether a receiver memory is connected. The stateChanged connection uses
    // the bloc as its context, so it ends with the bloc; history is not cleared here.
    Orchestrator &make(ConnectionType path = ConnectionType::bluetooth, bool attached = true)
    {
        bloc = std::make_unique<Orchestrator>(path == ConnectionType::bluetooth ? ble->deviceId() : kGateway, path,
                                              attached, test::memoryOrchestratorServices(document), timings);
        QObject::connect(bloc.get(), &StateHolderBase::stateChanged, bloc.get(),
                         [this] { history.append(bloc->state()); });
        return *bloc;
    }

    // As the summary's lock choice leaves it: lock, or no change.
    void setLockChanged(bool changed)
    {
        // Opens a fresh empty memory in the shared document, so the lock choice belongs to that
        // memory and the next save sees it.
        document->open(newMemory({}));
        document->chooseLock(changed ? MemoryConfigurationDocument::LockChoice::lock
                                     : MemoryConfigurationDocument::LockChoice::noChange);
    }

    RemotesAddCubit::Services addingServices() const
    {
        return {document, serviceLocator().getShared<RemoteService>(), serviceLocator().getShared<RemoteCodec>()};
    }

    // Polls the bloc's current state until done holds, or fails the test once the timeout passes
    // (5 s unless one is given).
    template <class Predicate> void waitFor(Predicate done, std::chrono::milliseconds timeout = 5s)
    {
        ASSERT_TRUE(waitUntil([this, &done] { return done(bloc->state()); }, timeout));
    }

    // A memory of the size-30 type owned by the current user, with the remotes and blocked flag
    // taken as given. Nothing is stored.
    Memory newMemory(QList<Remote> remotes, bool blocked = false)
    {
        Memory m;
        m.name = QStringLiteral("Gate");
        m.memoryType = runTask(serviceLocator().get<MemoryTypeService>().findOneBySize(30));
        m.user = runTask(serviceLocator().get<UserService>().findMe());
        m.remotes = std::move(remotes);
        m.isBlocked = blocked;
        return m;
    }

    // Counts memory rows on the database worker, so save tests can check whether a save stored
    // anything.
    static qint64 storedMemories()
    {
        return test::onWorker(serviceLocator().get<AppDatabase>(), [](SqliteConnection &c) {
            return test::scalar(c, QStringLiteral("SELECT COUNT(*) FROM memory"));
        });
    }

    // Counts journal entries of one operation on one characteristic. The characteristic is matched
    // by the enum's text name, as the journal records it.
    int count(test::SimulatedBoard &board, SimOp op, Type type) const
    {
        const QString name = QString::fromLatin1(EnumText<Type>::names[static_cast<std::size_t>(type)]);
        int n = 0;
        for (const auto &entry : board.journal())
            n += entry.op == op && entry.characteristic == name ? 1 : 0;
        return n;
    }

    test::CloudDouble cloud;
    std::unique_ptr<test::SimulatedBluetooth> ble;
    std::shared_ptr<test::SimulatedBoard> relayBoard;
    std::unique_ptr<test::SimulatedReceiverMemory> memory;
    std::unique_ptr<test::SimulatedReceiverMemory> relayMemory;
    std::shared_ptr<test::FakeScreenWakeLock> wakeLock;
    // Shared by every bloc the fixture makes.
    Orchestrator::Timings timings;
    // Starts at the clock's epoch and only moves when a test adds to it.
    std::chrono::steady_clock::time_point clock{};
    std::shared_ptr<MemoryConfigurationDocument> document;
    std::unique_ptr<Orchestrator> bloc;
    // Every emitted state in order. Tests clear it where a case needs a fresh count.
    QList<MemoryConfigurationOrchestratorState> history;
};

// Radio learning

TEST_F(MemoryConfigurationOrchestratorTest, LearningTakesACodeAtMostOnceInTwoSecondsAndWarnsOnARepeat)
{
    memory = std::make_unique<test::SimulatedReceiverMemory>(*ble->board, 30, kStatus30);
    struct Press {
        std::chrono::milliseconds after; // since the previous press
        QByteArray frame;
    };
    // The window runs on the fake clock. In the first case presses at 0, 500 and 1900 ms all fall
    // within two seconds, so 100 is taken once with no warning. In the second, a press 2100 ms
    // later warns RemoteAlreadyLinked once. Key 5 in the last case is dropped, and the key-2 frame
    // of the same code is taken.
    const struct {
        const char *what;
        QList<Press> presses;
        QStringList found;
        int warnings;
    } cases[] = {
        {"held down within the window", {{0ms, frame(100)}, {500ms, frame(100)}, {1400ms, frame(100)}}, {"100"}, 0},
        {"pressed again after the window", {{0ms, frame(100)}, {2100ms, frame(100)}}, {"100"}, 1},
        {"two remotes", {{0ms, frame(100)}, {10ms, frame(200, 1)}, {10ms, frame(100)}}, {"100", "200"}, 0},
        {"a bad key is dropped", {{0ms, frame(300, 5)}, {10ms, frame(300, 2)}}, {"300"}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Orchestrator &orchestrator = make();
        history.clear();
        orchestrator.add(StartAddRemotesOperation{});
        waitFor([](const auto &s) { return s.addRemoteStatus == AddRemoteStatus::inProgress; });
        // Markers start at 9001 and use key 3. Each is a new code, so it always shows up in
        // foundRemotes.
        quint32 marker = 9000;
        for (const Press &press : c.presses) {
            clock += press.after;
            memory->press(press.frame);
            // A marker remote shows that the press before it was handled.
            memory->press(frame(++marker, 3));
            const QString code = QString::number(marker);
            waitFor([&code](const auto &s) { return codesOf(s.foundRemotes).contains(code); });
        }
        QStringList found = codesOf(orchestrator.state().foundRemotes);
        // Markers are filtered out by value: every marker is 9001 or above, and no case's own code
        // reaches 9000.
        found.removeIf([](const QString &code) { return code.toInt() >= 9000; });
        EXPECT_EQ(found, c.found);
        // Counted over history because the warning status passes; later presses move the state on.
        const auto warnings = std::count_if(history.cbegin(), history.cend(), [](const auto &s) {
            return s.addRemoteStatus == AddRemoteStatus::warning && s.error &&
                   s.error->className() == QStringLiteral("RemoteAlreadyLinked");
        });
        EXPECT_EQ(warnings, c.warnings);
        // Stop sets the status back to initial at once, before the board has disconnected, so the
        // wait below is still needed.
        orchestrator.add(StopAddRemotesOperation{});
        EXPECT_EQ(orchestrator.state().addRemoteStatus, AddRemoteStatus::initial);
        ASSERT_TRUE(waitUntil([this] { return !ble->board->isConnected() && !ble->board->isBusy(); }));
        // Each case gets a fresh orchestrator, and TearDown only sees the last one.
        bloc.reset();
    }
}

TEST_F(MemoryConfigurationOrchestratorTest, StopWhileConnectingEndsLearningAndLaterFramesChangeNothing)
{
    memory = std::make_unique<test::SimulatedReceiverMemory>(*ble->board, 30, kStatus30);
    // A 200 ms connect delay keeps the orchestrator in connecting, so Stop lands before any
    // subscription is made.
    ble->board->setConnectDelay(200ms);
    Orchestrator &orchestrator = make();
    orchestrator.add(StartAddRemotesOperation{});
    EXPECT_EQ(orchestrator.state().addRemoteStatus, AddRemoteStatus::connecting);
    orchestrator.add(StopAddRemotesOperation{});
    EXPECT_EQ(orchestrator.state().addRemoteStatus, AddRemoteStatus::initial);
    ASSERT_TRUE(waitUntil(
        [this] { return !ble->board->isBusy() && !ble->board->journal().isEmpty() && !ble->board->isConnected(); }));
    // A press after the stop must leave the state unchanged for 50 ms. No rcTransmission
    // subscription was ever turned on.
    memory->press(frame(100));
    EXPECT_TRUE(test::holdsFor(std::chrono::milliseconds(50), [&] {
        return orchestrator.state().addRemoteStatus == AddRemoteStatus::initial &&
               orchestrator.state().foundRemotes.isEmpty();
    }));
    EXPECT_EQ(count(*ble->board, SimOp::notifyOn, Type::rcTransmission), 0);

    // Stopped while listening: the subscription goes and frames after it are ignored.
    ble->board->setConnectDelay(0ms);
    orchestrator.add(StartAddRemotesOperation{});
    waitFor([](const auto &s) { return s.addRemoteStatus == AddRemoteStatus::inProgress; });
    orchestrator.add(StopAddRemotesOperation{});
    ASSERT_TRUE(waitUntil([this] { return !ble->board->isConnected() && !ble->board->isBusy(); }));
    memory->press(frame(100));
    EXPECT_TRUE(
        test::holdsFor(std::chrono::milliseconds(50), [&] { return orchestrator.state().foundRemotes.isEmpty(); }));
    // Exactly one notifyOff shows that the listening stop unsubscribed.
    EXPECT_EQ(count(*ble->board, SimOp::notifyOff, Type::rcTransmission), 1);
}

TEST_F(MemoryConfigurationOrchestratorTest, ClosingTheBlocWhileLearningGivesTheConnectionBack)
{
    memory = std::make_unique<test::SimulatedReceiverMemory>(*ble->board, 30, kStatus30);
    Orchestrator &orchestrator = make();
    orchestrator.add(StartAddRemotesOperation{});
    waitFor([](const auto &s) { return s.addRemoteStatus == AddRemoteStatus::inProgress; });
    // close while learning is in progress must release the link and the subscription by itself.
    orchestrator.close();
    // TearDown checks the board.
}

// Radio search

TEST_F(MemoryConfigurationOrchestratorTest, SearchEndsWithTheFirstRemoteOrTimesOut)
{
    memory = std::make_unique<test::SimulatedReceiverMemory>(*ble->board, 30, kStatus30);
    Orchestrator &orchestrator = make();
    orchestrator.add(StartFindRemoteOperation{});
    waitFor([](const auto &s) { return s.findRemoteStatus == FindRemoteStatus::inProgress; });
    // The first frame ends the search, and its code becomes foundRemote.
    memory->press(frame(4242, 1));
    waitFor([](const auto &s) { return s.findRemoteStatus == FindRemoteStatus::success; });
    ASSERT_TRUE(orchestrator.state().foundRemote);
    EXPECT_EQ(orchestrator.state().foundRemote->code, QStringLiteral("4242"));

    // A second search clears the previous foundRemote at once. With no press it ends in failure
    // with the timeout message.
    orchestrator.add(StartFindRemoteOperation{});
    EXPECT_FALSE(orchestrator.state().foundRemote);
    waitFor([](const auto &s) { return s.findRemoteStatus == FindRemoteStatus::failure; });
    ASSERT_TRUE(orchestrator.state().error);
    EXPECT_EQ(orchestrator.state().error->message(), QStringLiteral("Timeout while finding remote"));
}

// Import

TEST_F(MemoryConfigurationOrchestratorTest, ImportOverBluetoothReadsEverySlotInOrderOnce)
{
    memory = std::make_unique<test::SimulatedReceiverMemory>(*ble->board, 30, kStatus30);
    // Slots 0, 1 and 5 hold records, and the rest are as the simulated memory starts. Found
    // remotes come back in slot order.
    memory->setSlot(0, slotRecord(0, 500, 1, 2));
    memory->setSlot(1, slotRecord(1, 300, 4, 1));
    memory->setSlot(5, slotRecord(5, 700, 2, 4));
    Orchestrator &orchestrator = make();
    orchestrator.add(PrepareMemoryImportOperation{});
    waitFor([](const auto &s) { return s.importMemoryStatus == ImportMemoryStatus::success; });
    EXPECT_EQ(codesOf(orchestrator.state().foundRemotes), (QStringList{"500", "300", "700"}));
    // Total and progress both reach the memory size, 30, and exactly one eeRead write is made per
    // slot.
    EXPECT_EQ(orchestrator.state().importMemoryTotal, 30);
    EXPECT_EQ(orchestrator.state().importMemoryProgress, 30);
    EXPECT_EQ(count(*ble->board, SimOp::write, Type::eeRead), 30);
    // The wake lock is taken once for the import and released once.
    EXPECT_EQ(wakeLock->calls, (QStringList{"enable", "disable"}));

    // A second import adds nothing already found.
    orchestrator.add(StartMemoryImportOperation{});
    waitFor([](const auto &s) { return s.importMemoryStatus == ImportMemoryStatus::inProgress; });
    waitFor([](const auto &s) { return s.importMemoryStatus == ImportMemoryStatus::success; });
    EXPECT_EQ(codesOf(orchestrator.state().foundRemotes), (QStringList{"500", "300", "700"}));
}

TEST_F(MemoryConfigurationOrchestratorTest, ImportFailuresEndTheImportAndReleaseTheWakeLock)
{
    // An empty memory and a size code missing from the table both end as EmptyMemoryWarning. A
    // lost acknowledgement ends in a failure whose class is not checked.
    const struct {
        const char *what;
        QByteArray status;
        bool loseAck;
        QString className;
    } cases[] = {
        {"an empty memory", kStatus30, false, "EmptyMemoryWarning"},
        {"a size code not in the table", QByteArray("\x05\x00\x00", 3), false, "EmptyMemoryWarning"},
        {"a lost acknowledgement", kStatus30, true, "TimeoutFailure"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        memory = std::make_unique<test::SimulatedReceiverMemory>(*ble->board, 30, c.status);
        memory->setSlot(0, slotRecord(0, 500));
        // Slot 0 first gets a record. Unless the ack is to be lost, it is then overwritten with a
        // cleared record, leaving the memory empty.
        if (c.loseAck)
            ble->board->queueAckModes(AckMode::lost);
        else
            memory->setSlot(0, MemorySlotRecord::cleared(0));
        wakeLock->calls.clear();
        Orchestrator &orchestrator = make();
        orchestrator.add(StartMemoryImportOperation{});
        waitFor([](const auto &s) { return s.importMemoryStatus == ImportMemoryStatus::failure; });
        ASSERT_TRUE(orchestrator.state().error);
        if (!c.loseAck) {
            EXPECT_EQ(orchestrator.state().error->className(), c.className);
        }
        // The disable can follow the failure state, so the test waits for both wake-lock calls.
        ASSERT_TRUE(waitUntil([this] { return wakeLock->calls.size() == 2; }));
        EXPECT_EQ(wakeLock->calls, (QStringList{"enable", "disable"}));
        ASSERT_TRUE(waitUntil([this] { return !ble->board->isConnected() && !ble->board->isBusy(); }));
        bloc.reset();
    }
}

TEST_F(MemoryConfigurationOrchestratorTest, NewerMemoryAsksForThePasswordFirstAndDropsItOnceUsed)
{
    // As a technician the user needs the receiver's password. Prepare on a locked status reads the
    // password before any slot.
    signIn(test::kUserJson, {{"role", "technician"}});
    memory = std::make_unique<test::SimulatedReceiverMemory>(*ble->board, 30, kStatus30Locked);
    // Stored with trailing zero bytes; the retrieved string comes back as Ab12cd without them.
    memory->content().password = QByteArray("Ab12cd\0\0", 8);
    memory->setSlot(2, slotRecord(2, 321));
    Orchestrator &orchestrator = make();
    orchestrator.add(PrepareMemoryImportOperation{});
    waitFor([](const auto &s) { return s.requestPasswordStatus == RequestPasswordStatus::success; });
    EXPECT_EQ(orchestrator.state().retrievedPassword, std::optional<QString>("Ab12cd"));
    // No eeRead slot write has been made yet: the import waits until the password is in hand.
    EXPECT_EQ(count(*ble->board, SimOp::write, Type::eeRead), 0);

    // Starting the import uses the password. retrievedPassword is reset to nullopt once the import
    // succeeds.
    orchestrator.add(StartMemoryImportOperation{});
    waitFor([](const auto &s) { return s.importMemoryStatus == ImportMemoryStatus::success; });
    EXPECT_EQ(orchestrator.state().retrievedPassword, std::nullopt);
    EXPECT_EQ(codesOf(orchestrator.state().foundRemotes), QStringList{"321"});
}

TEST_F(MemoryConfigurationOrchestratorTest, AFailedPasswordReadEndsTheImport)
{
    signIn(test::kUserJson, {{"role", "technician"}});
    memory = std::make_unique<test::SimulatedReceiverMemory>(*ble->board, 30, kStatus30Locked);
    // The status read goes through; every read after it fails.
    ble->board->onRead(Type::eeType, [board = ble->board.get()] {
        board->failNext(SimOp::read, SimFault::client(QStringLiteral("refused")), 20);
        return kStatus30Locked;
    });
    Orchestrator &orchestrator = make();
    orchestrator.add(PrepareMemoryImportOperation{});
    waitFor([](const auto &s) { return s.requestPasswordStatus == RequestPasswordStatus::failure; });
    // A failed password read also marks the import as failed.
    EXPECT_EQ(orchestrator.state().importMemoryStatus, ImportMemoryStatus::failure);
}

TEST_F(MemoryConfigurationOrchestratorTest, AnAdministratorNeedsNoPasswordAndNoBoardRead)
{
    // The fixture's default user is not changed to technician. The request succeeds with an empty
    // string and the board journal stays empty.
    memory = std::make_unique<test::SimulatedReceiverMemory>(*ble->board, 30, kStatus30Locked);
    Orchestrator &orchestrator = make();
    orchestrator.add(RequestPasswordForLockedMemory{});
    waitFor([](const auto &s) { return s.requestPasswordStatus == RequestPasswordStatus::success; });
    EXPECT_EQ(orchestrator.state().retrievedPassword, std::optional<QString>(QString()));
    EXPECT_TRUE(ble->board->journal().isEmpty());
}

TEST_F(MemoryConfigurationOrchestratorTest, ImportAndStatusOverTheRelay)
{
    relayMemory = std::make_unique<test::SimulatedReceiverMemory>(*relayBoard, 30, kStatus30);
    relayMemory->setSlot(0, slotRecord(0, 812, 2, 3));
    relayMemory->setSlot(3, slotRecord(3, 64, 4, 1));
    Orchestrator &orchestrator = make(ConnectionType::internet);
    // Over the relay, the eeType fetch reports 30 and marks the bloc connected.
    orchestrator.add(FetchEeTypeRequested{});
    waitFor([](const auto &s) { return s.fetchEeTypeStatus == FetchEeTypeStatus::success; });
    EXPECT_EQ(orchestrator.state().eeTypeValue, std::optional<int>(30));
    EXPECT_TRUE(orchestrator.state().isConnected);

    orchestrator.add(PrepareMemoryImportOperation{});
    // Relayed imports are given 20 s. All 30 slots are read on the relay board, and the codes from
    // slots 0 and 3 come back in slot order.
    waitFor([](const auto &s) { return s.importMemoryStatus == ImportMemoryStatus::success; }, 20s);
    EXPECT_EQ(codesOf(orchestrator.state().foundRemotes), (QStringList{"812", "64"}));
    EXPECT_EQ(orchestrator.state().importMemoryProgress, 30);
    EXPECT_EQ(count(*relayBoard, SimOp::write, Type::eeRead), 30);
}

// A slot's reply is settled by its own index. A receiver that holds nine zero
// bytes where nothing was ever written imports with those slots empty; a reply
// cut short, or one that names another slot (a repeat, a shift, another
// slot's cleared record, nine 0xFF bytes), fails the import naming the slot on
// either link, rather than end with a remote left out.
TEST_F(MemoryConfigurationOrchestratorTest, ASlotReplyIsSettledByItsOwnIndexOnBothLinks)
{
    // Slots 3 to 29 are set to nine zero bytes. Slots 0 to 2 are valid, and slot 3 takes each
    // case's reply.
    const QByteArray neverWritten(MemorySlotRecord::size, '\0');
    const struct {
        const char *what;
        QByteArray slot3;
        bool imports;
    } replies[] = {
        {"nine zero bytes, as every unused slot", neverWritten, true},
        {"cut short", slotRecord(3, 64).left(5), false},
        {"slot 2's record repeated", slotRecord(2, 300, 1, 2), false},
        {"slot 1's record", slotRecord(1, 64), false},
        {"slot 2's cleared record", QByteArray::fromHex("020000000000000000"), false},
        {"the next slot's record", slotRecord(4, 900), false},
        {"nine 0xFF bytes", QByteArray(MemorySlotRecord::size, '\xFF'), false},
    };
    for (const auto &reply : replies) {
        // Each reply is tried on both links, with a fresh receiver on the board that link reaches.
        for (const ConnectionType path : {ConnectionType::bluetooth, ConnectionType::internet}) {
            const bool relayed = path == ConnectionType::internet;
            SCOPED_TRACE(std::string(reply.what) + (relayed ? " relay" : " bluetooth"));
            std::unique_ptr<test::SimulatedReceiverMemory> &receiver = relayed ? relayMemory : memory;
            receiver =
                std::make_unique<test::SimulatedReceiverMemory>(relayed ? *relayBoard : *ble->board, 30, kStatus30);
            for (int slot = 3; slot < 30; ++slot)
                receiver->setSlot(slot, neverWritten);
            receiver->setSlot(0, slotRecord(0, 812, 2, 3));
            receiver->setSlot(1, slotRecord(1, 64));
            receiver->setSlot(2, slotRecord(2, 300, 1, 2));
            receiver->setSlot(3, reply.slot3);
            Orchestrator &orchestrator = make(path);
            orchestrator.add(StartMemoryImportOperation{});
            waitFor(
                [](const auto &s) {
                    return s.importMemoryStatus == ImportMemoryStatus::success ||
                           s.importMemoryStatus == ImportMemoryStatus::failure;
                },
                20s);
            if (reply.imports) {
                EXPECT_EQ(orchestrator.state().importMemoryStatus, ImportMemoryStatus::success);
                EXPECT_EQ(codesOf(orchestrator.state().foundRemotes), (QStringList{"812", "64", "300"}));
                EXPECT_EQ(orchestrator.state().importMemoryProgress, 30);
            } else {
                ASSERT_TRUE(orchestrator.state().error);
                EXPECT_EQ(orchestrator.state().error->className(), QStringLiteral("InvalidRemoteDataFailure"));
                EXPECT_TRUE(orchestrator.state().error->message().contains(QStringLiteral("slot 3")))
                    << orchestrator.state().error->message().toStdString();
                // A failed import leaves foundRemotes empty, without the slots read before the bad
                // one.
                EXPECT_TRUE(orchestrator.state().foundRemotes.isEmpty());
            }
            bloc.reset();
        }
    }
}

// Saving

TEST_F(MemoryConfigurationOrchestratorTest, SaveWritesEverySlotThenStoresTheMemory)
{
    // refused lists the slots the simulated receiver will not write. passwordAfter is the password
    // the receiver must hold after a successful save, and path defaults to Bluetooth.
    const struct {
        const char *what;
        QList<Remote> remotes;
        bool lockChanged;
        std::optional<QString> password;
        bool blocked;
        QSet<int> refused;
        bool succeeds;
        QByteArray passwordAfter;
        ConnectionType path = ConnectionType::bluetooth;
    } cases[] = {
        {"five remotes",
         {remote("11"), remote("12"), remote("13"), remote("14"), remote("15")},
         false,
         QStringLiteral("Zz9999"),
         false,
         {},
         true,
         QByteArray("\xff\xff\xff\xff\xff\xff\xff\x00", 8)},
        {"lock changed with a password",
         {remote("11")},
         true,
         QStringLiteral("Ab12cd"),
         true,
         {},
         true,
         QByteArray("Ab12cd")},
        {"lock changed without a password",
         {remote("11")},
         true,
         std::nullopt,
         false,
         {},
         true,
         QByteArray("\xff\xff\xff\xff\xff\xff\xff\x00", 8)},
        {"only virtual remotes",
         {remote("21", RemoteType::virtual_), remote("22", RemoteType::virtual_)},
         false,
         std::nullopt,
         false,
         {},
         true,
         QByteArray("\xff\xff\xff\xff\xff\xff\xff\x00", 8)},
        {"a refused remote slot",
         {remote("11"), remote("12"), remote("13")},
         false,
         std::nullopt,
         false,
         {1},
         false,
         QByteArray("\xff\xff\xff\xff\xff\xff\xff\x00", 8)},
        // A deleted remote's slot the board would not clear still opens the gate.
        {"a refused cleared slot",
         {remote("11")},
         false,
         std::nullopt,
         false,
         {20},
         false,
         QByteArray("\xff\xff\xff\xff\xff\xff\xff\x00", 8)},
        {"a refused remote slot over the relay",
         {remote("11"), remote("12"), remote("13")},
         true,
         QStringLiteral("Ab12cd"),
         true,
         {1},
         false,
         QByteArray("\xff\xff\xff\xff\xff\xff\xff\x00", 8),
         ConnectionType::internet},
        {"a refused cleared slot over the relay",
         {remote("11")},
         false,
         std::nullopt,
         false,
         {20},
         false,
         QByteArray("\xff\xff\xff\xff\xff\xff\xff\x00", 8),
         ConnectionType::internet},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const bool relayed = c.path == ConnectionType::internet;
        test::SimulatedBoard &board = relayed ? *relayBoard : *ble->board;
        std::unique_ptr<test::SimulatedReceiverMemory> &receiver = relayed ? relayMemory : memory;
        receiver = std::make_unique<test::SimulatedReceiverMemory>(board, 30, kStatus30);
        receiver->content().refusedSlots = c.refused;
        // The receiver starts in the lock state opposite to the memory's isBlocked. A written lock
        // then shows as a flip, and no change shows as no flip.
        receiver->content().locked = !c.blocked;
        board.clearJournal();
        setLockChanged(c.lockChanged);
        // The count before the save lets a failed save be shown to store nothing.
        const qint64 before = storedMemories();
        wakeLock->calls.clear();
        Orchestrator &orchestrator = make(c.path);
        orchestrator.add(SaveMemoryConfigurationRequested{newMemory(c.remotes, c.blocked), c.password});
        waitFor(
            [](const auto &s) {
                return s.saveMemoryConfigurationStatus == SaveMemoryConfigurationStatus::success ||
                       s.saveMemoryConfigurationStatus == SaveMemoryConfigurationStatus::failure;
            },
            20s);
        ASSERT_TRUE(waitUntil([this] { return wakeLock->calls.size() == 2; }));
        EXPECT_EQ(orchestrator.state().saveMemoryConfigurationStatus == SaveMemoryConfigurationStatus::success,
                  c.succeeds);
        // All 30 slots are written even when one is refused. The failure is reported after the
        // pass, and progress returns to 0 either way.
        EXPECT_EQ(count(board, SimOp::write, Type::eeWrite), 30);
        EXPECT_EQ(orchestrator.state().writeToMemoryProgress, 0);
        EXPECT_EQ(storedMemories(), before + (c.succeeds ? 1 : 0));
        if (!c.succeeds) {
            ASSERT_TRUE(orchestrator.state().error);
            // On failure neither the lock nor the password is written, and the receiver's lock
            // stays as it was.
            EXPECT_EQ(orchestrator.state().error->message(), QStringLiteral("Failed to write all remotes to memory."));
            EXPECT_EQ(count(board, SimOp::write, Type::eeToggleLock), 0);
            EXPECT_EQ(count(board, SimOp::write, Type::eePassword), 0);
            EXPECT_EQ(receiver->content().locked, !c.blocked);
            ASSERT_TRUE(waitUntil([&board] { return !board.isConnected() && !board.isBusy(); }));
            bloc.reset();
            // Kept to be written again: dropped, as the user is asked to before the next row writes another memory.
            runTask(serviceLocator().get<MemoryService>().forgetPendingWrite(
                c.path, relayed ? kGateway : ble->deviceId(),
                runTask(serviceLocator().get<UserService>().findMe()).email));
            continue;
        }
        // Slots past the remotes must be cleared, except a refused slot, whose old content the
        // board kept. Only Bluetooth cases reach here, so memory is the receiver.
        for (int slot = c.remotes.size(); slot < 30; ++slot) {
            if (!c.refused.contains(slot)) {
                EXPECT_EQ(memory->slot(slot), MemorySlotRecord::cleared(slot)) << slot;
            }
        }
        EXPECT_EQ(MemorySlotRecord::fromBytes(memory->slot(0)).code, c.remotes.first().code.toUInt());
        // A password write happens only when the lock changed, even when no password was given.
        EXPECT_EQ(count(*ble->board, SimOp::write, Type::eePassword), c.lockChanged ? 1 : 0);
        EXPECT_EQ(memory->content().password, c.passwordAfter);
        // "No change" writes no lock: the receiver keeps the one it had.
        EXPECT_EQ(count(*ble->board, SimOp::write, Type::eeToggleLock), c.lockChanged ? 1 : 0);
        EXPECT_EQ(memory->content().locked, c.lockChanged ? c.blocked : !c.blocked);
        ASSERT_TRUE(waitUntil([this] { return !ble->board->isConnected() && !ble->board->isBusy(); }));
        bloc.reset();
    }
}

TEST_F(MemoryConfigurationOrchestratorTest, SaveWithoutAMemoryAttachedOnlyStoresIt)
{
    memory = std::make_unique<test::SimulatedReceiverMemory>(*ble->board, 30, kStatus30);
    // With attached false, the save skips the board entirely and only stores the memory.
    Orchestrator &orchestrator = make(ConnectionType::bluetooth, false);
    orchestrator.add(SaveMemoryConfigurationRequested{newMemory({remote("11")}), std::nullopt});
    waitFor([](const auto &s) { return s.saveMemoryConfigurationStatus == SaveMemoryConfigurationStatus::success; });
    EXPECT_TRUE(ble->board->journal().isEmpty());
    EXPECT_EQ(storedMemories(), 1);
}

TEST_F(MemoryConfigurationOrchestratorTest, ALinkLostInTheMiddleOfASaveStoresNothing)
{
    memory = std::make_unique<test::SimulatedReceiverMemory>(*ble->board, 30, kStatus30);
    // The link drops at the tenth write, partway through the slots. Nothing is stored and no lock
    // is written.
    ble->board->dropLinkAtWrite(10);
    Orchestrator &orchestrator = make();
    orchestrator.add(SaveMemoryConfigurationRequested{newMemory({remote("11"), remote("12")}), std::nullopt});
    waitFor([](const auto &s) { return s.saveMemoryConfigurationStatus == SaveMemoryConfigurationStatus::failure; });
    EXPECT_EQ(storedMemories(), 0);
    EXPECT_EQ(count(*ble->board, SimOp::write, Type::eeToggleLock), 0);
}

TEST_F(MemoryConfigurationOrchestratorTest, SaveOverTheRelay)
{
    relayMemory = std::make_unique<test::SimulatedReceiverMemory>(*relayBoard, 30, kStatus30);
    setLockChanged(true);
    Orchestrator &orchestrator = make(ConnectionType::internet);
    orchestrator.add(
        SaveMemoryConfigurationRequested{newMemory({remote("11"), remote("12")}, true), QStringLiteral("Ab12cd")});
    waitFor([](const auto &s) { return s.saveMemoryConfigurationStatus == SaveMemoryConfigurationStatus::success; },
            20s);
    EXPECT_EQ(count(*relayBoard, SimOp::write, Type::eeWrite), 30);
    EXPECT_EQ(MemorySlotRecord::fromBytes(relayMemory->slot(1)).code, 12u);
    EXPECT_EQ(relayMemory->slot(2), MemorySlotRecord::cleared(2));
    EXPECT_TRUE(relayMemory->content().locked);
    EXPECT_EQ(storedMemories(), 1);
}

// The relay publishes the password without an outcome: a lock after a lost
// one would shut the receiver under a password nobody holds.
TEST_F(MemoryConfigurationOrchestratorTest, ARelayedPasswordThatNeverArrivedFailsTheSaveBeforeTheLock)
{
    relayMemory = std::make_unique<test::SimulatedReceiverMemory>(*relayBoard, 30, kStatus30);
    const QByteArray password = relayMemory->content().password;
    setLockChanged(true);
    // The gateway drops the set_RC_password message, so the password is never confirmed.
    cloud.relay().gateway(kGateway)->loseNext(QStringLiteral("set_RC_password"));
    Orchestrator &orchestrator = make(ConnectionType::internet);
    orchestrator.add(SaveMemoryConfigurationRequested{newMemory({remote("11")}, true), QStringLiteral("Ab12cd")});
    waitFor([](const auto &s) { return s.saveMemoryConfigurationStatus == SaveMemoryConfigurationStatus::failure; },
            20s);
    ASSERT_TRUE(orchestrator.state().error);
    // The failure names the unconfirmed password by key, and its message leaves the password out.
    // The receiver keeps its lock state and password, no toggle is written, and nothing is stored.
    EXPECT_EQ(orchestrator.state().error->translationKey(), QStringLiteral("failures.unconfirmed_memory_password"));
    EXPECT_FALSE(orchestrator.state().error->message().contains(QStringLiteral("Ab12cd")));
    EXPECT_FALSE(relayMemory->content().locked);
    EXPECT_EQ(relayMemory->content().password, password);
    EXPECT_EQ(count(*relayBoard, SimOp::write, Type::eeToggleLock), 0);
    EXPECT_EQ(storedMemories(), 0);
}

// Two saves of one new memory at once, as a double press would send them.
TEST_F(MemoryConfigurationOrchestratorTest, ASaveWhileOneRunsIsRefusedAndTheMemoryIsStoredAndWrittenOnce)
{
    memory = std::make_unique<test::SimulatedReceiverMemory>(*ble->board, 30, kStatus30);
    Orchestrator &orchestrator = make();
    const Memory gate = newMemory({remote("11"), remote("12")});
    // Both requests are added before either runs. The second is refused while the first saves, so
    // 30 eeWrite writes are made, not 60, and one row is stored.
    orchestrator.add(SaveMemoryConfigurationRequested{gate, std::nullopt});
    orchestrator.add(SaveMemoryConfigurationRequested{gate, std::nullopt});
    waitFor([](const auto &s) { return s.saveMemoryConfigurationStatus == SaveMemoryConfigurationStatus::success; });
    // Every save that started has ended.
    ASSERT_TRUE(waitUntil(
        [this] {
            // Equal enable and disable counts show that every save that started released the wake
            // lock.
            return wakeLock->calls.count(QStringLiteral("enable")) ==
                       wakeLock->calls.count(QStringLiteral("disable")) &&
                   !ble->board->isBusy() && !ble->board->isConnected();
        },
        10s));
    EXPECT_EQ(storedMemories(), 1);
    EXPECT_EQ(count(*ble->board, SimOp::write, Type::eeWrite), 30);
    EXPECT_EQ(orchestrator.state().saveMemoryConfigurationStatus, SaveMemoryConfigurationStatus::success);
}

TEST_F(MemoryConfigurationOrchestratorTest, TheLockLeftAtNoChangeLeavesALockedReceiverLockedOverTheRelay)
{
    relayMemory = std::make_unique<test::SimulatedReceiverMemory>(*relayBoard, 30, kStatus30);
    // A locked receiver with the lock left at noChange gets neither a toggle nor a password write
    // over the relay.
    relayMemory->content().locked = true;
    const QByteArray password = relayMemory->content().password;
    setLockChanged(false);
    Orchestrator &orchestrator = make(ConnectionType::internet);
    orchestrator.add(SaveMemoryConfigurationRequested{newMemory({remote("11")}), std::nullopt});
    waitFor([](const auto &s) { return s.saveMemoryConfigurationStatus == SaveMemoryConfigurationStatus::success; },
            20s);
    EXPECT_TRUE(relayMemory->content().locked);
    EXPECT_EQ(relayMemory->content().password, password);
    EXPECT_EQ(count(*relayBoard, SimOp::write, Type::eeToggleLock), 0);
    EXPECT_EQ(count(*relayBoard, SimOp::write, Type::eePassword), 0);
}

// Unlock chosen for a locked receiver behind a gateway: the password is
// cleared, the cleared one is confirmed as held, and the receiver opens.
TEST_F(MemoryConfigurationOrchestratorTest, UnlockingALockedReceiverOverTheRelayClearsItsPasswordAndOpensIt)
{
    relayMemory = std::make_unique<test::SimulatedReceiverMemory>(*relayBoard, 30, kStatus30);
    relayMemory->content().locked = true;
    relayMemory->content().password = QByteArray("Ab12cd\0\0", 8);
    setLockChanged(true);
    Orchestrator &orchestrator = make(ConnectionType::internet);
    // The memory is not blocked, the lock is changed and no password is given: the relayed save
    // unlocks the receiver and writes slot 0 with code 11.
    orchestrator.add(SaveMemoryConfigurationRequested{newMemory({remote("11")}, false), std::nullopt});
    waitFor(
        [](const auto &s) {
            return s.saveMemoryConfigurationStatus == SaveMemoryConfigurationStatus::success ||
                   s.saveMemoryConfigurationStatus == SaveMemoryConfigurationStatus::failure;
        },
        20s);
    EXPECT_EQ(orchestrator.state().saveMemoryConfigurationStatus, SaveMemoryConfigurationStatus::success);
    EXPECT_FALSE(relayMemory->content().locked);
    EXPECT_EQ(relayMemory->content().password, QByteArray("\xff\xff\xff\xff\xff\xff\xff\x00", 8));
    EXPECT_EQ(MemorySlotRecord::fromBytes(relayMemory->slot(0)).code, 11u);
    EXPECT_EQ(storedMemories(), 1);
}

TEST_F(MemoryConfigurationOrchestratorTest, AFailedDisconnectAfterACompleteWriteKeepsTheSave)
{
    memory = std::make_unique<test::SimulatedReceiverMemory>(*ble->board, 30, kStatus30);
    // Only the disconnect after the writes fails, and the save still succeeds. The test drops the
    // link itself afterwards, so TearDown finds the board disconnected.
    ble->board->failNext(SimOp::disconnect, SimFault::link(QStringLiteral("no answer to the disconnect")));
    Orchestrator &orchestrator = make();
    orchestrator.add(SaveMemoryConfigurationRequested{newMemory({remote("11"), remote("12")}), std::nullopt});
    waitFor([](const auto &s) {
        return s.saveMemoryConfigurationStatus == SaveMemoryConfigurationStatus::success ||
               s.saveMemoryConfigurationStatus == SaveMemoryConfigurationStatus::failure;
    });
    EXPECT_EQ(orchestrator.state().saveMemoryConfigurationStatus, SaveMemoryConfigurationStatus::success);
    EXPECT_EQ(MemorySlotRecord::fromBytes(memory->slot(1)).code, 12u) << "the receiver holds the new memory";
    EXPECT_EQ(storedMemories(), 1);
    ASSERT_TRUE(waitUntil([this] { return !ble->board->isBusy(); }));
    ble->board->dropLink();
}

// A slot nobody edited goes back as it came: a keyless slot gaining a key
// would start opening the gate, a lost key would stop a button.
TEST_F(MemoryConfigurationOrchestratorTest, AnUntouchedImportWritesBackByteIdenticalSlots)
{
    memory = std::make_unique<test::SimulatedReceiverMemory>(*ble->board, 30, kStatus30);
    // Builds a record with key 0 on channel 1, then overwrites the two key bytes directly. Slots
    // can then carry key layouts the constructor does not produce, such as none or two.
    const auto record = [](int slot, quint32 code, quint8 keysHigh, quint8 keysLow, int counter) {
        QByteArray bytes = MemorySlotRecord{slot, code, 0, 1, counter}.toBytes();
        bytes[MemorySlotRecord::keyOffset] = static_cast<char>(keysHigh);
        bytes[MemorySlotRecord::keyOffset + 1] = static_cast<char>(keysLow);
        return bytes;
    };
    const QList<QByteArray> records = {
        record(0, 1001, 0x00, 0x00, 3),  // no key
        record(1, 1002, 0x41, 0x00, 4),  // two keys, channels 1 and 2
        record(2, 1003, 0x00, 0x70, 5),  // key 7 on channel 3
        record(3, 1004, 0x00, 0x02, 6),  // key 2 on channel 4
        record(4, 1005, 0x40, 0x00, 60), // key 4 on channel 1
    };
    for (int slot = 0; slot < records.size(); ++slot)
        memory->setSlot(slot, records.at(slot));
    Orchestrator &orchestrator = make();
    orchestrator.add(StartMemoryImportOperation{});
    waitFor([](const auto &s) { return s.importMemoryStatus == ImportMemoryStatus::success; });

    // As the screens take them: merged into the held memory, then written.
    MemoryConfigurationDocument &holder = *document;
    runTask(holder.startNew(std::nullopt, QStringLiteral("Gate")));
    RemotesAddCubit adding(addingServices());
    runTask(adding.saveRemotes(orchestrator.state().foundRemotes));
    ASSERT_EQ(holder.memory()->remotes->size(), records.size());
    // The held memory, built from the imported remotes with no edits, is what gets written.
    orchestrator.add(SaveMemoryConfigurationRequested{*holder.memory(), std::nullopt});
    waitFor([](const auto &s) { return s.saveMemoryConfigurationStatus == SaveMemoryConfigurationStatus::success; });
    // Compared as spaced hex, so a mismatch prints readable bytes and names the slot.
    for (int slot = 0; slot < records.size(); ++slot)
        EXPECT_EQ(memory->slot(slot).toHex(' '), records.at(slot).toHex(' ')) << slot;
}

// A slot read with two keys is written back with both; moving the first
// button to a free channel moves its key alone, while a move onto the other
// key's channel leaves room for the moved key only.
TEST_F(MemoryConfigurationOrchestratorTest, MovingTheFirstButtonKeepsTheOtherKeysOfItsSlot)
{
    // Each case moves the first button to channel 3 or 2, and keys holds the two key bytes slot 0
    // must carry afterwards.
    const struct {
        const char *what;
        int channel;
        QByteArray keys;
    } cases[] = {
        {"to a free channel", 3, QByteArray("\x01\x40", 2)},
        {"onto the other key's channel", 2, QByteArray("\x04\x00", 2)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        memory = std::make_unique<test::SimulatedReceiverMemory>(*ble->board, 30, kStatus30);
        // Key 4 (button 1) on channel 1, key 1 (button 2) on channel 2.
        QByteArray record = MemorySlotRecord{0, 1002, 0, 1, 4}.toBytes();
        record.replace(MemorySlotRecord::keyOffset, 2, QByteArray("\x41\x00", 2));
        memory->setSlot(0, record);
        Orchestrator &orchestrator = make();
        orchestrator.add(StartMemoryImportOperation{});
        waitFor([](const auto &s) { return s.importMemoryStatus == ImportMemoryStatus::success; });
        MemoryConfigurationDocument &holder = *document;
        // Reset before startNew, so each case begins with no held memory from the case before.
        holder.reset();
        runTask(holder.startNew(std::nullopt, QStringLiteral("Gate")));
        RemotesAddCubit adding(addingServices());
        runTask(adding.saveRemotes(orchestrator.state().foundRemotes));

        // As the remote editor hands the remote back.
        Remote remote = holder.memory()->remotes->first();
        ASSERT_EQ(remote.remoteButtons->first().order, 1);
        // Only the first button's channel changes; the code in slot 0 must stay 1002.
        remote.remoteButtons->first().channel = c.channel;
        holder.editRemote(0, remote);
        orchestrator.add(SaveMemoryConfigurationRequested{*holder.memory(), std::nullopt});
        waitFor(
            [](const auto &s) { return s.saveMemoryConfigurationStatus == SaveMemoryConfigurationStatus::success; });
        EXPECT_EQ(memory->slot(0).mid(MemorySlotRecord::keyOffset, 2).toHex(' '), c.keys.toHex(' '));
        EXPECT_EQ(MemorySlotRecord::fromBytes(memory->slot(0)).code, 1002u);
        ASSERT_TRUE(waitUntil([this] { return !ble->board->isConnected() && !ble->board->isBusy(); }));
        bloc.reset();
    }
}

// One code in two records is a remote with two buttons: both records stay
// through an import, a save, an import into a second memory, its save and
// an unchanged write of that memory.
TEST_F(MemoryConfigurationOrchestratorTest, ATwoButtonRemoteKeepsBothSlotsThroughImportSaveAndAnUnchangedWrite)
{
    memory = std::make_unique<test::SimulatedReceiverMemory>(*ble->board, 30, kStatus30);
    const QByteArray first = slotRecord(0, 4242, 4, 1);
    const QByteArray second = slotRecord(1, 4242, 1, 2);
    memory->setSlot(0, first);
    memory->setSlot(1, second);
    MemoryConfigurationDocument &holder = *document;
    MemoryService &memories = serviceLocator().get<MemoryService>();
    Orchestrator &orchestrator = make();
    // Resets the document, the orchestrator state and the found remotes. It then imports the
    // two-button remote from slots 0 and 1, merges it into a new memory of the given name and
    // saves it. Run twice, it stores First and Second.
    const auto importAndSave = [&](const QString &name) {
        holder.reset();
        runTask(holder.startNew(std::nullopt, name));
        orchestrator.add(ResetOrchestratorState{});
        orchestrator.add(ResetFoundRemotes{});
        orchestrator.add(StartMemoryImportOperation{});
        waitFor([](const auto &s) { return s.importMemoryStatus == ImportMemoryStatus::success; });
        ASSERT_EQ(orchestrator.state().foundRemotes.size(), 2);
        RemotesAddCubit adding(addingServices());
        runTask(adding.saveRemotes(orchestrator.state().foundRemotes));
        orchestrator.add(SaveMemoryConfigurationRequested{*holder.memory(), std::nullopt});
        waitFor(
            [](const auto &s) { return s.saveMemoryConfigurationStatus == SaveMemoryConfigurationStatus::success; });
        orchestrator.add(ResetOrchestratorState{});
    };
    importAndSave(QStringLiteral("First"));
    importAndSave(QStringLiteral("Second"));

    std::optional<qint64> secondId;
    for (const MemorySimple &stored : runTask(memories.findAll({})))
        if (stored.name == QStringLiteral("Second"))
            secondId = stored.id;
    ASSERT_TRUE(secondId);
    const Memory secondMemory = runTask(memories.findOne(*secondId));
    ASSERT_EQ(secondMemory.remotes.value_or(QList<Remote>()).size(), 2) << "the store keeps both entries";

    // The slots are cleared, so the final save must rewrite both records from the stored memory
    // alone.
    memory->setSlot(0, MemorySlotRecord::cleared(0));
    memory->setSlot(1, MemorySlotRecord::cleared(1));
    MemoryListCubit loading(document, serviceLocator().getShared<MemoryService>());
    runTask(loading.loadMemory(*secondId));
    orchestrator.add(SaveMemoryConfigurationRequested{*holder.memory(), std::nullopt});
    waitFor([](const auto &s) { return s.saveMemoryConfigurationStatus == SaveMemoryConfigurationStatus::success; });
    QList<MemorySlotRecord> written;
    for (int slot = 0; slot < 2; ++slot) {
        MemorySlotRecord held = MemorySlotRecord::fromBytes(memory->slot(slot));
        // Slot index and counter are zeroed, so only code, key and channel are compared, in either
        // slot order.
        held.slotIndex = 0;
        held.counter = 0;
        written.append(held);
    }
    EXPECT_TRUE(written.contains(MemorySlotRecord{0, 4242, 4, 1, 0}));
    EXPECT_TRUE(written.contains(MemorySlotRecord{0, 4242, 1, 2, 0}));
    EXPECT_EQ(memory->slot(2), MemorySlotRecord::cleared(2));
}

// Junk codes are refused before the receiver hears of them: "0" and
// 16777216 would write an empty slot, the others another code.
TEST_F(MemoryConfigurationOrchestratorTest, AMemoryWithAJunkCodeIsRefusedBeforeAnyTraffic)
{
    memory = std::make_unique<test::SimulatedReceiverMemory>(*ble->board, 30, kStatus30);
    // Every junk code must fail the save with an empty journal and no stored row.
    for (const char *code : {"0", "16777216", "+5", "-1", " 7 ", "1e1", ""}) {
        SCOPED_TRACE(code);
        ble->board->clearJournal();
        Orchestrator &orchestrator = make();
        orchestrator.add(SaveMemoryConfigurationRequested{newMemory({remote("11"), remote(QString::fromLatin1(code))}),
                                                          std::nullopt});
        waitFor(
            [](const auto &s) { return s.saveMemoryConfigurationStatus == SaveMemoryConfigurationStatus::failure; });
        EXPECT_TRUE(ble->board->journal().isEmpty()) << ble->board->journalText().join(", ").toStdString();
        EXPECT_EQ(storedMemories(), 0);
        bloc.reset();
    }
}

// The log is off unless asked for, and even then it never holds a code: a
// virtual remote's code opens the gate it is linked to.
TEST_F(MemoryConfigurationOrchestratorTest, TheMemoryLogIsOffByDefaultAndNeverHoldsACode)
{
    memory = std::make_unique<test::SimulatedReceiverMemory>(*ble->board, 30, kStatus30);
    memory->setSlot(0, slotRecord(0, 1193046));
    memory->setSlot(1, slotRecord(1, 654321));
    const QStringList secrets{"1193046", "654321", "56 34 12", "563412", "12 34 56", "123456", "f1 fb 09", "f1fb09"};
    const auto exercise = [&] {
        Orchestrator &orchestrator = make();
        orchestrator.add(StartMemoryImportOperation{});
        waitFor([](const auto &s) { return s.importMemoryStatus == ImportMemoryStatus::success; });
        orchestrator.add(StartVirtualRemoteLinkingOperation{QStringLiteral("1193046")});
        waitFor([](const auto &s) { return s.virtualRemoteLinkingStatus == VirtualRemoteLinkingStatus::success; });
        orchestrator.add(SaveMemoryConfigurationRequested{newMemory(orchestrator.state().foundRemotes), std::nullopt});
        waitFor(
            [](const auto &s) { return s.saveMemoryConfigurationStatus == SaveMemoryConfigurationStatus::success; });
        ASSERT_TRUE(waitUntil([this] { return !ble->board->isConnected() && !ble->board->isBusy(); }));
        bloc.reset();
    };

    // Static, because qInstallMessageHandler takes a plain function pointer, so the lambda cannot
    // capture a local.
    static QStringList shown;
    shown.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &context, const QString &message) {
            // Only messages from categories starting with kelvora.memory are collected; with
            // logging off, none should arrive.
            if (QString::fromLatin1(context.category).startsWith(QStringLiteral("kelvora.memory")))
                shown.append(message);
        });
    exercise();
    qInstallMessageHandler(previous);
    EXPECT_EQ(shown, QStringList()) << "off by default";

    // LogCapture turns the category on. Every captured line is then checked against each listed
    // form of the two codes, ignoring case.
    test::LogCapture capture(QStringLiteral("kelvora.memory_configuration"));
    exercise();
    for (const QString &line : capture.messages())
        for (const QString &secret : secrets)
            EXPECT_FALSE(line.contains(secret, Qt::CaseInsensitive)) << line.toStdString();
}

// Virtual-remote linking

TEST_F(MemoryConfigurationOrchestratorTest, LinkingSucceedsOnlyOnAnAcceptingAcknowledgement)
{
    const struct {
        const char *what;
        QString code;
        // written is the link code the receiver must have received, and it is null when the code
        // is refused before any write.
        QByteArray ack; // null: none comes
        bool succeeds;
        QByteArray written;
    } cases[] = {
        {"accepted", "1193046", QByteArray(1, '\0'), true, QByteArray("\x56\x34\x12", 3)},
        {"refused", "42", QByteArray(1, '\1'), false, QByteArray("\x2a\x00\x00", 3)},
        {"an empty acknowledgement", "42", QByteArray(""), false, QByteArray("\x2a\x00\x00", 3)},
        {"no acknowledgement", "42", QByteArray(), false, QByteArray("\x2a\x00\x00", 3)},
        {"a code that is no number", "4x2", QByteArray(1, '\0'), false, QByteArray()},
        {"a signed code", "+5", QByteArray(1, '\0'), false, QByteArray()},
        {"a negative code", "-1", QByteArray(1, '\0'), false, QByteArray()},
        {"a code in spaces", " 7 ", QByteArray(1, '\0'), false, QByteArray()},
        {"the empty slot's code", "0", QByteArray(1, '\0'), false, QByteArray()},
        {"a code past 24 bits", "16777216", QByteArray(1, '\0'), false, QByteArray()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        memory = std::make_unique<test::SimulatedReceiverMemory>(*ble->board, 30, kStatus30);
        memory->content().linkAck = c.ack;
        Orchestrator &orchestrator = make();
        orchestrator.add(StartVirtualRemoteLinkingOperation{c.code});
        waitFor([](const auto &s) {
            return s.virtualRemoteLinkingStatus == VirtualRemoteLinkingStatus::success ||
                   s.virtualRemoteLinkingStatus == VirtualRemoteLinkingStatus::failure;
        });
        EXPECT_EQ(orchestrator.state().virtualRemoteLinkingStatus == VirtualRemoteLinkingStatus::success, c.succeeds);
        // Codes that fail parsing never reach the receiver, so linkCodes stays empty. The others
        // are written exactly once, even when the ack refuses them.
        EXPECT_EQ(memory->content().linkCodes, c.written.isNull() ? QList<QByteArray>() : QList<QByteArray>{c.written});
        ASSERT_TRUE(waitUntil([this] { return !ble->board->isConnected() && !ble->board->isBusy(); }));
        bloc.reset();
    }
}

TEST_F(MemoryConfigurationOrchestratorTest, RefreshKeepsOnlyFoundRemotesStillInTheMemory)
{
    memory = std::make_unique<test::SimulatedReceiverMemory>(*ble->board, 30, kStatus30);
    memory->setSlot(0, slotRecord(0, 500));
    memory->setSlot(1, slotRecord(1, 300));
    memory->setSlot(2, slotRecord(2, 700));
    Orchestrator &orchestrator = make();
    orchestrator.add(StartMemoryImportOperation{});
    waitFor([](const auto &s) { return s.importMemoryStatus == ImportMemoryStatus::success; });
    // After importing 500, 300 and 700, only 700 stays. 500, passed only as a virtual remote, and
    // 300, not passed, are dropped, and 9 was never found and is not added.
    orchestrator.add(RefreshFoundRemotes{{remote("700"), remote("500", RemoteType::virtual_), remote("9")}});
    EXPECT_EQ(codesOf(orchestrator.state().foundRemotes), QStringList{"700"});
    // ResetOrchestratorState returns the whole state to the initial one for this device, attached,
    // over Bluetooth.
    orchestrator.add(ResetOrchestratorState{});
    EXPECT_EQ(orchestrator.state(),
              MemoryConfigurationOrchestratorState::initial(ble->deviceId(), true, ConnectionType::bluetooth));
}

} // namespace
} // namespace kelvora
