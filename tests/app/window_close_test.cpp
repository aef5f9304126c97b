#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QStandardPaths>
#include <QTest>
#include <QVBoxLayout>
#include <sqlite3.h>

#include "app/routing/memory_screens.h"
#include "app/unfinished_writes_notice.h"
#include "app/window_close_guard.h"
#include "core/config/env.h"
#include "core/database/app_database.h"
#include "core/database/sqlite/sqlite_connection.h"
#include "core/database/sync_ledger.h"
#include "core/extensions/string_extensions.h"
#include "core/localization/translations.h"
#include "core/platform/screen_wake_lock.h"
#include "core/presentation/widgets/base_heading.h"
#include "core/presentation/widgets/base_secondary_app_bar.h"
#include "core/presentation/widgets/confirm_dialog.h"
#include "core/presentation/widgets/custom_action_button.h"
#include "core/presentation/widgets/custom_back_button.h"
#include "core/presentation/widgets/custom_dropdown_field.h"
#include "core/presentation/widgets/custom_elevated_button.h"
#include "core/presentation/widgets/custom_menu.h"
#include "core/presentation/widgets/custom_text_field.h"
#include "core/presentation/widgets/password_bottom_sheet.h"
#include "core/presentation/widgets/retry_error.h"
#include "core/utils/async.h"
#include "core/utils/firmware_folder.h"
#include "features/control_boards_configuration/board_configuration_support.h"
#include "features/control_boards_connection/presentation/control_boards_connection_routes.h"
#include "features/control_boards_connection/presentation/screens/control_boards_connection_screen.h"
#include "features/control_boards_connection/presentation/widgets/connection_body.h"
#include "features/firmware/bloc/firmware_orchestrator_bloc.h"
#include "features/firmware/firmware_fixture.h"
#include "features/memory_configuration/presentation/memory_configuration_routes.h"
#include "features/memory_configuration/presentation/screens/memory_configuration_operation_choice_screen.h"
#include "features/memory_configuration/presentation/screens/memory_configuration_summary_screen.h"
#include "features/memory_configuration/utils/memory_slot_record.h"
#include "host_window.h"
#include "models/api/dto/memory_type_api_dto.h"
#include "models/api/dto/user_api_dto.h"
#include "models/record_fixtures.h"
#include "repositories/memory_repository/memory_repository.h"
#include "repositories/offline_database.h"
#include "services/device_write_journal.h"
#include "support/english_texts.h"
#include "support/json_support.h"
#include "support/memory_services_support.h"
#include "support/pictures.h"
#include "support/screen_support.h"
#include "support/seeded_user.h"
#include "support/simulated_receiver_memory.h"

namespace kelvora {
namespace {

using test::runTask;
using test::waitUntil;
using Type = BluetoothCharacteristicType;
using namespace std::chrono_literals;

const QString kBoardId = QStringLiteral("12.3");
const QString kGateway = QStringLiteral("GW-7");

// The host's window around a root view that answers its close as the
// application's does, over a router whose screens stand in for the real ones.
struct HostedApp {
    // `bind` puts real screens in the place of some stand-ins.
    explicit HostedApp(std::shared_ptr<DeviceWriteJournal> writes,
                       const std::function<void(AppRouter::ScreenBindings &)> &bind = {})
    {
        AppRouter::Options options = test::routerOptions();
        for (const RouteDefinition &route : options.routes)
            options.screens.insert(route.name,
                                   [](const PageRouteInfo &info) { return test::standIn(info.routeName()); });
        if (bind)
            bind(options.screens);
        options.animated = false;
        auto *root = new QWidget;
        router = new AppRouter(options, root);
        auto *column = new QVBoxLayout(root);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(router->view());
        new WindowCloseGuard(root, router, writes);
        new UnfinishedWritesNotice(router,
                                   {.writes = std::move(writes),
                                    .memories = serviceLocator().getShared<MemoryService>(),
                                    .users = serviceLocator().getShared<UserService>()},
                                   root);
        window.openWindow(QStringLiteral("Kelvora"), QPoint(10, 10), QSize(390, 696));
        window.setRootView(root);
        exposed = QTest::qWaitForWindowExposed(&window);
        router->replaceAll({HomeRoute()});
    }

    // The dialog over the screens, once it shows.
    ConfirmDialog *dialog() const
    {
        ConfirmDialog *shown = nullptr;
        waitUntil([&] { return (shown = visibleDialog()) != nullptr; });
        return shown;
    }
    // One that was answered may linger hidden until it is deleted.
    ConfirmDialog *visibleDialog() const
    {
        for (ConfirmDialog *dialog : window.findChildren<ConfirmDialog *>())
            if (dialog->isVisible())
                return dialog;
        return nullptr;
    }
    static QString text(const ConfirmDialog *dialog)
    {
        return dialog->findChild<QLabel *>(QStringLiteral("dialogTitle"))->text() + QLatin1Char('\n') +
               dialog->findChild<QLabel *>(QStringLiteral("dialogContent"))->text();
    }
    bool dialogGone() const
    {
        const bool gone = waitUntil([this] { return visibleDialog() == nullptr; });
        // The answer reaches its asker from the event loop.
        QCoreApplication::processEvents();
        return gone;
    }
    // The window with its dialog at the smallest size and a wide one.
    void look(const QString &folder, const QString &name)
    {
        for (const QSize size : {QSize(390, 696), QSize(1280, 800)}) {
            window.resize(size);
            ASSERT_TRUE(test::settleForPicture(&window));
            const ConfirmDialog *shown = dialog();
            ASSERT_TRUE(shown);
            for (const QLabel *label : shown->findChildren<QLabel *>()) {
                EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                    << label->objectName().toStdString() << " is cut short at " << size.width();
                EXPECT_FALSE(label->text().contains(QLatin1String("miscellaneous."))) << label->text().toStdString();
            }
            EXPECT_TRUE(window.rect().contains(QRect(shown->mapTo(&window, QPoint()), shown->size())));
            ASSERT_TRUE(
                test::savePicture(window.grab(), QStringLiteral("%1/%2_%3.png").arg(folder, name).arg(size.width())));
        }
        window.resize(390, 696);
    }

    host::HostWindow window;
    AppRouter *router = nullptr;
    bool exposed = false;
};

// Holds the database worker at the lookup of a kept memory write until released.
class LookupHold {
public:
    explicit LookupHold(AppDatabase &db) : m_db(db)
    {
        runTask(m_db.run([this](SqliteConnection &c) {
            sqlite3_trace_v2(c.handle(), SQLITE_TRACE_STMT, &LookupHold::onStatement, this);
        }));
    }
    ~LookupHold()
    {
        release();
        runTask(m_db.run([](SqliteConnection &c) { sqlite3_trace_v2(c.handle(), 0, nullptr, nullptr); }));
    }
    LookupHold(const LookupHold &) = delete;
    LookupHold &operator=(const LookupHold &) = delete;

    bool reached() const { return m_reached; }
    void release()
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_wake.notify_all();
    }

private:
    static int onStatement(unsigned, void *self, void *, void *sql)
    {
        auto *hold = static_cast<LookupHold *>(self);
        const char *text = static_cast<const char *>(sql);
        if (!std::strstr(text, "SELECT \"memory\"") || !std::strstr(text, "\"pending_memory_write\""))
            return 0;
        hold->m_reached = true;
        std::unique_lock lock(hold->m_mutex);
        hold->m_wake.wait(lock, [hold] { return hold->m_released; });
        return 0;
    }

    AppDatabase &m_db;
    std::atomic<bool> m_reached = false;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_released = false;
};

void useLanguage(const QString &language)
{
    Translations::instance().setTable(language, test::bundledTable(language));
}

// A memory write, a board write and a firmware upload to a simulated board
// over Bluetooth, and a memory write through the cloud double's relay to a
// second one, with a real database, noted in a real journal file.
class WindowCloseTest : public test::KelvoraTest {
protected:
    void SetUp() override
    {
        KelvoraTest::SetUp();
        m_home = qgetenv("HOME");
        qputenv("HOME", tempPath(QStringLiteral("home")).toUtf8());
        english.use();
        ASSERT_TRUE(startKeychain());
        ASSERT_TRUE(cloud.start());
        test::useCloudDouble(cloud);
        test::registerMemoryConfigurationServices(tempPath(QStringLiteral("app.sqlite")));
        ServiceLocator &locator = serviceLocator();
        const auto db = [] { return serviceLocator().getShared<AppDatabase>(); };
        const auto client = [] { return serviceLocator().getShared<ApiClient>(); };
        locator.registerLazySingleton<ControlBoardModelService>(
            [=] { return std::make_shared<ControlBoardModelService>(db(), client()); });
        locator.registerLazySingleton<ControlBoardEntryService>([=] {
            return std::make_shared<ControlBoardEntryService>(db(), client(), serviceLocator().getShared<AppService>(),
                                                              BuildVariant::current);
        });
        locator.registerLazySingleton<GatewayService>(
            [=] { return std::make_shared<GatewayService>(db(), client(), BuildVariant::current); });

        ble = std::make_unique<test::SimulatedBluetooth>();
        receiver = std::make_unique<test::SimulatedReceiverMemory>(*ble->board, 30, QByteArray("\x01\x00\x00", 3));
        firmware = std::make_unique<test::SimulatedFirmware>(*ble->board);
        ble->board->setValue(Type::cbParameters, QByteArray::fromHex("0a0b0cff"));
        relayBoard = std::make_shared<test::SimulatedBoard>(QStringLiteral("D4:3C:5E:00:00:07"));
        relayReceiver = std::make_unique<test::SimulatedReceiverMemory>(*relayBoard, 30, QByteArray("\x01\x00\x00", 3));
        cloud.relay().attach(kGateway, relayBoard);
        wakeLock = std::make_shared<test::FakeScreenWakeLock>();
        ScreenWakeLock::setInstance(wakeLock);

        const QJsonObject user = test::jsonObject(test::kUserJson);
        test::seedCurrentUser(cloud, user, false);
        runTask(serviceLocator().get<MemoryTypeService>().pullOne(
            MemoryTypeApiDTO::fromJson(test::jsonObject(test::kMemoryTypeJson))));
        runTask(serviceLocator().get<AppService>().setCurrentUserEmail(user.value("email").toString()));
        test::storeBoardModel({{"enginesNumber", 1}});
        journal = std::make_shared<DeviceWriteJournal>(journalPath());
    }

    void TearDown() override
    {
        memoryBloc.reset();
        boardBloc.reset();
        firmwareBloc.reset();
        for (test::SimulatedBoard *board : {ble->board.get(), relayBoard.get()})
            EXPECT_TRUE(waitUntil([board] { return !board->isBusy() && !board->isConnected(); }, 20s));
        ScreenWakeLock::setInstance(nullptr);
        receiver.reset();
        relayReceiver.reset();
        firmware.reset();
        ble.reset();
        english.restore();
        Env::clear();
        qputenv("HOME", m_home);
        KelvoraTest::TearDown();
    }

    QString journalPath() const { return tempPath(QStringLiteral("device_writes.json")); }
    // A run that ended while writing a new memory to the Bluetooth board.
    void leaveAMemoryWriteOfTheBluetoothBoard()
    {
        DeviceWriteJournal run(journalPath());
        DeviceWriteJournal::Mark left = run.begin({.kind = DeviceWrite::Kind::memory,
                                                   .connectionType = ConnectionType::bluetooth,
                                                   .deviceId = ble->deviceId(),
                                                   .name = QStringLiteral("Garage north"),
                                                   .memoryId = std::nullopt});
        run.leaveWhileWriting();
    }
    // The signed-in account's e-mail.
    static QString account() { return runTask(serviceLocator().get<UserService>().findMe()).email; }

public:
    void writeMemory() { saveMemory(ConnectionType::bluetooth, ble->deviceId()); }
    void writeMemoryOverRelay() { saveMemory(ConnectionType::internet, kGateway); }

    // A stored memory of the receiver, saved again with its write.
    void saveMemory(ConnectionType path, const QString &deviceId)
    {
        Memory memory = storedMemory({});
        writeMemory(path, deviceId, memory);
    }

    // "Garage north" with these remotes, stored for the signed-in account.
    static Memory storedMemory(QList<Remote> remotes, const QString &name = QStringLiteral("Garage north"),
                               bool locked = false)
    {
        Memory memory = newMemory(std::move(remotes), name);
        memory.isBlocked = locked;
        memory.id = runTask(serviceLocator().get<MemoryService>().create(memory));
        return runTask(serviceLocator().get<MemoryService>().findOne(*memory.id));
    }
    static Memory newMemory(QList<Remote> remotes, const QString &name)
    {
        Memory memory;
        memory.name = name;
        memory.memoryType = runTask(serviceLocator().get<MemoryTypeService>().findOneBySize(30));
        memory.user = runTask(serviceLocator().get<UserService>().findMe());
        memory.remotes = std::move(remotes);
        return memory;
    }

    // Bea, a second account, stored on this machine; signed in with `signIn`.
    static void addBea(bool signIn)
    {
        QJsonObject bea = test::jsonObject(test::kUserJson);
        bea.insert("id", 4);
        bea.insert("documentId", "u4");
        bea.insert("username", "bea");
        bea.insert("email", "bea@example.com");
        runTask(serviceLocator().get<UserService>().pullOne(UserApiDTO::fromJson(bea)));
        if (signIn)
            runTask(serviceLocator().get<AppService>().setCurrentUserEmail(QStringLiteral("bea@example.com")));
    }

    // `memory` written and stored as the summary has the flow do it, with
    // the lock choice made there and its new password.
    void writeMemory(ConnectionType path, const QString &deviceId, const Memory &memory,
                     MemoryConfigurationDocument::LockChoice lock = MemoryConfigurationDocument::LockChoice::noChange,
                     std::optional<QString> password = std::nullopt)
    {
        std::shared_ptr<MemoryConfigurationDocument> document = test::newMemoryDocument();
        document->open(memory);
        document->chooseLock(lock);
        MemoryConfigurationOrchestratorBloc::Services services = test::memoryOrchestratorServices(document);
        services.writes = journal;
        memoryBloc = std::make_unique<MemoryConfigurationOrchestratorBloc>(deviceId, path, true, services);
        memoryBloc->add(SaveMemoryConfigurationRequested{*document->memory(), std::move(password)});
    }

    // The connection screen and the memory flow as the application binds
    // them, over this fixture's board, relay, database and `writes`.
    void bindMemoryFlow(AppRouter::ScreenBindings &screens, std::shared_ptr<DeviceWriteJournal> writes)
    {
        screens.insert(ControlBoardsConnectionRoute::name, [this](const PageRouteInfo &info) -> QWidget * {
            return new ControlBoardsConnectionScreen(
                *info.argsAs<ControlBoardsConnectionRouteArgs>(),
                {serviceLocator().getShared<UserService>(), ble->service, serviceLocator().getShared<MqttService>()});
        });
        bindMemoryScreens(screens, [this, writes] {
            MemoryConfigurationFlow::Services services = registeredMemoryFlowServices();
            services.bluetooth = ble->service;
            services.writes = writes;
            return services;
        });
    }

    test::SimulatedBoard &boardOf(ConnectionType path) const
    {
        return path == ConnectionType::internet ? *relayBoard : *ble->board;
    }
    QString deviceOf(ConnectionType path) const
    {
        return path == ConnectionType::internet ? kGateway : ble->deviceId();
    }

    // A write whose link went waits for its failure, then the board for its
    // last exchange; the board answers at once again.
    void awaitCutWrite(test::SimulatedBoard &board)
    {
        ASSERT_TRUE(waitUntil(
            [this] {
                return memoryBloc->state().saveMemoryConfigurationStatus == SaveMemoryConfigurationStatus::failure;
            },
            20s));
        memoryBloc.reset();
        ASSERT_TRUE(waitUntil([&board] { return !board.isBusy() && !board.isConnected(); }, 20s));
        board.setRoundTrip(0ms);
    }

    // `memory` written to the receiver and cut short after some of its slots,
    // as a lost link (or gateway) leaves it: kept, and noted for the next start.
    void cutShort(ConnectionType path, const Memory &memory,
                  MemoryConfigurationDocument::LockChoice lock = MemoryConfigurationDocument::LockChoice::noChange,
                  std::optional<QString> password = std::nullopt)
    {
        test::SimulatedBoard &board = boardOf(path);
        board.clearJournal();
        board.setRoundTrip(40ms);
        writeMemory(path, deviceOf(path), memory, lock, std::move(password));
        ASSERT_TRUE(waitUntil([&] { return slotWrites(board) >= 5; }, 20s));
        reachable(path, false);
        if (path == ConnectionType::bluetooth)
            board.dropLink();
        ASSERT_NO_FATAL_FAILURE(awaitCutWrite(board));
        reachable(path, true);
        EXPECT_LT(slotWrites(board), 30) << "cut short";
    }

    // The board cannot be reached: the gateway is offline, or the board out of range.
    void reachable(ConnectionType path, bool reachable)
    {
        if (path == ConnectionType::bluetooth) {
            ble->board->clearFaults();
            if (!reachable)
                ble->board->failNext(test::SimOp::connect, test::SimFault::link(QStringLiteral("out of range")), 1000);
        } else if (reachable)
            cloud.clearFaults();
        else
            cloud.setFault("POST", QStringLiteral("/mqtt-handler/receive"), {.status = 500});
    }

    // The next start's notice answered with Open: the write summary of the
    // receiver, once it has read the receiver's size.
    static MemoryConfigurationSummaryScreen *openFromNotice(HostedApp &app)
    {
        ConfirmDialog *notice = app.dialog();
        if (!notice)
            return nullptr;
        QTest::mouseClick(notice->confirmButton(), Qt::LeftButton);
        if (!waitUntil(
                [&] {
                    return app.router->isIdle() &&
                           app.router->currentRouteName() == MemoryConfigurationSummaryRoute::name;
                },
                20s))
            return nullptr;
        auto *summary = qobject_cast<MemoryConfigurationSummaryScreen *>(app.router->currentScreen());
        if (!summary || !waitUntil(
                            [&] {
                                return summary->flow()->orchestrator()->state().fetchEeTypeStatus ==
                                       FetchEeTypeStatus::success;
                            },
                            20s))
            return nullptr;
        return summary;
    }

    // Until a write has ended and the flow is back at its start.
    static bool backAtOperationChoice(HostedApp &app)
    {
        return waitUntil(
            [&] {
                return app.router->isIdle() &&
                       app.router->currentRouteName() == MemoryConfigurationOperationChoiceRoute::name;
            },
            20s);
    }

    // The write summary's write, confirmed, until the flow is back at its start.
    static bool writeFromSummary(HostedApp &app, MemoryConfigurationSummaryScreen *summary)
    {
        summary->press();
        ConfirmDialog *confirm = app.dialog();
        if (!confirm)
            return false;
        QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
        return backAtOperationChoice(app);
    }

    // A new visit of the memory flow of the receiver on `path`, on its write
    // summary with `memory`, once it has read the receiver's size.
    MemoryConfigurationSummaryScreen *summaryFor(HostedApp &app, ConnectionType path, const Memory &memory)
    {
        app.router->push(MemoryConfigurationOperationChoiceRoute(deviceOf(path), path, true));
        if (!waitUntil([&] {
                return app.router->isIdle() &&
                       app.router->currentRouteName() == MemoryConfigurationOperationChoiceRoute::name;
            }))
            return nullptr;
        auto *choice = qobject_cast<MemoryConfigurationOperationChoiceScreen *>(app.router->currentScreen());
        choice->flow()->document()->open(memory);
        app.router->push(MemoryConfigurationSummaryRoute(choice->flow()->visit()));
        if (!waitUntil([&] {
                return app.router->isIdle() && app.router->currentRouteName() == MemoryConfigurationSummaryRoute::name;
            }))
            return nullptr;
        auto *summary = qobject_cast<MemoryConfigurationSummaryScreen *>(app.router->currentScreen());
        if (!waitUntil(
                [&] {
                    return summary->flow()->orchestrator()->state().fetchEeTypeStatus == FetchEeTypeStatus::success;
                },
                20s))
            return nullptr;
        return summary;
    }

    // The summary's write pressed and its "Are you sure?" confirmed: the
    // question that follows, titled `titleKey`, with the keyboard on its Back.
    static ConfirmDialog *pressWriteUntil(HostedApp &app, MemoryConfigurationSummaryScreen *summary,
                                          const char *titleKey)
    {
        summary->press();
        ConfirmDialog *confirm = app.dialog();
        if (!confirm)
            return nullptr;
        QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
        ConfirmDialog *asking = nullptr;
        waitUntil([&] {
            asking = app.visibleDialog();
            return asking && HostedApp::text(asking).startsWith(kelvora::tr(QLatin1String(titleKey)));
        });
        if (!asking || !HostedApp::text(asking).startsWith(kelvora::tr(QLatin1String(titleKey))))
            return nullptr;
        EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == asking->cancelButton(); }))
            << "the keyboard starts on Back";
        return asking;
    }

    int slotWrites(const test::SimulatedBoard &board) const
    {
        int n = 0;
        for (const auto &entry : board.journal())
            n += entry.op == test::SimOp::write && entry.characteristic == QLatin1String("eeWrite") ? 1 : 0;
        return n;
    }

    void writeBoard()
    {
        ControlBoardInfo info;
        info.boardId = kBoardId;
        info.firmwareVersion = QStringLiteral("3.7");
        BoardConfigurationOrchestratorBloc::Services services = registeredBoardScreenServices().configuration();
        services.document = std::make_shared<BoardConfigurationDocument>();
        services.writes = journal;
        boardBloc = std::make_unique<BoardConfigurationOrchestratorBloc>(info, kBoardId, ConnectionType::bluetooth,
                                                                         ble->deviceId(), services);
        boardBloc->add(ConfigurationRequested{});
        ASSERT_TRUE(waitUntil([this] { return boardBloc->state().readStatus == ConfigurationReadStatus::success; }));
        boardBloc->add(SaveParametersRequested{});
    }

    void uploadFirmware()
    {
        const QString path = QStringLiteral("gates/GATE_2_1.hex");
        const QString place = FirmwareFolder::path() + QLatin1Char('/') + path;
        QDir().mkpath(QFileInfo(place).absolutePath());
        QFile file(place);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write((test::hexImage(12).join(QStringLiteral("\r\n")) + "\r\n").toLatin1());
        file.close();
        firmwareBloc = std::make_unique<FirmwareOrchestratorBloc>(
            ConnectionType::bluetooth, ble->deviceId(),
            FirmwareOrchestratorBloc::Services{ble->service, serviceLocator().getShared<MqttService>(), nullptr,
                                               std::make_shared<FirmwareCodec>(), nullptr, journal});
        firmwareBloc->add(UploadFirmwareRequested{path});
    }

protected:
    test::EnglishTexts english;
    test::CloudDouble cloud;
    std::unique_ptr<test::SimulatedBluetooth> ble;
    std::unique_ptr<test::SimulatedReceiverMemory> receiver;
    std::shared_ptr<test::SimulatedBoard> relayBoard;
    std::unique_ptr<test::SimulatedReceiverMemory> relayReceiver;
    std::unique_ptr<test::SimulatedFirmware> firmware;
    std::shared_ptr<test::FakeScreenWakeLock> wakeLock;
    std::shared_ptr<DeviceWriteJournal> journal;
    std::unique_ptr<MemoryConfigurationOrchestratorBloc> memoryBloc;
    std::unique_ptr<BoardConfigurationOrchestratorBloc> boardBloc;
    std::unique_ptr<FirmwareOrchestratorBloc> firmwareBloc;

private:
    QByteArray m_home;
};

// Closing the window in the middle of a write asks; waiting keeps the window
// and the write; leaving anyway closes it and leaves the write recorded, and
// the next start names what may hold part of a change and opens it.
TEST_F(WindowCloseTest, ClosingDuringAWriteAsksAndTheNextStartTellsWhatALeftWriteMayHaveCutShort)
{
    const struct {
        const char *kind;
        void (WindowCloseTest::*start)();
        QString names;
        QString opens;
        test::SimulatedBoard *board;
        // Slow enough for the user to read the question before the write ends.
        std::chrono::milliseconds roundTrip;
    } cases[] = {
        {"memory", &WindowCloseTest::writeMemory, "\"Garage north\"", ControlBoardsConnectionRoute::name,
         ble->board.get(), 60ms},
        {"memory_relay", &WindowCloseTest::writeMemoryOverRelay, "\"Garage north\"", ControlBoardsConnectionRoute::name,
         relayBoard.get(), 60ms},
        {"board", &WindowCloseTest::writeBoard, "Gate 2 (", ControlBoardsDiscoveryBluetoothRoute::name,
         ble->board.get(), 700ms},
        {"firmware", &WindowCloseTest::uploadFirmware, "GATE_2_1", ControlBoardsDiscoveryBluetoothRoute::name,
         ble->board.get(), 700ms},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        const QString kind = QString::fromLatin1(c.kind);
        QFile::remove(journalPath());
        journal = std::make_shared<DeviceWriteJournal>(journalPath());
        {
            HostedApp app(journal);
            ASSERT_TRUE(app.exposed);
            (this->*c.start)();
            // Slow from the write on: the board's configuration is read before it at full speed.
            c.board->setRoundTrip(c.roundTrip);
            ASSERT_TRUE(waitUntil([this] { return journal->isWriting(); }));

            // Italian first, and the user waits: the window and the write stay.
            useLanguage(QStringLiteral("it"));
            EXPECT_FALSE(app.window.close());
            ConfirmDialog *asking = app.dialog();
            ASSERT_TRUE(asking);
            EXPECT_TRUE(HostedApp::text(asking).contains(c.names)) << HostedApp::text(asking).toStdString();
            app.look(screenshotDir(), QStringLiteral("window_close_writing_%1_it").arg(kind));
            QTest::mouseClick(asking->cancelButton(), Qt::LeftButton);
            ASSERT_TRUE(app.dialogGone());
            EXPECT_TRUE(app.window.isVisible());

            english.use();
            ASSERT_TRUE(journal->isWriting()) << "the write ended before the user left";
            EXPECT_FALSE(app.window.close());
            asking = app.dialog();
            ASSERT_TRUE(asking);
            EXPECT_TRUE(HostedApp::text(asking).startsWith("A write is running"))
                << HostedApp::text(asking).toStdString();
            app.look(screenshotDir(), QStringLiteral("window_close_writing_%1_en").arg(kind));
            ASSERT_TRUE(journal->isWriting());
            QTest::mouseClick(asking->confirmButton(), Qt::LeftButton);
            ASSERT_TRUE(waitUntil([&app] { return !app.window.isVisible(); }));
        }
        // The user has left: the rest of the write need not be slow.
        c.board->setRoundTrip(0ms);
        // The write runs to its end here, where a real process would have ended: the record stays.
        ASSERT_TRUE(waitUntil([&c] { return !c.board->isBusy() && !c.board->isConnected(); }, 20s));

        // The next start.
        auto nextRun = std::make_shared<DeviceWriteJournal>(journalPath());
        ASSERT_EQ(nextRun->unfinished().size(), 1);
        EXPECT_EQ(nextRun->unfinished().constFirst().deviceId,
                  c.board == ble->board.get() ? ble->deviceId() : kGateway);
        for (const QString &language : {QStringLiteral("it"), QStringLiteral("en")}) {
            useLanguage(language);
            HostedApp app(nextRun);
            ASSERT_TRUE(app.exposed);
            ConfirmDialog *notice = app.dialog();
            ASSERT_TRUE(notice);
            EXPECT_TRUE(HostedApp::text(notice).contains(c.names)) << HostedApp::text(notice).toStdString();
            app.look(screenshotDir(), QStringLiteral("window_close_next_start_%1_%2").arg(kind, language));
            if (language == QLatin1String("en")) {
                EXPECT_TRUE(HostedApp::text(notice).startsWith("A write was cut short"));
                QTest::mouseClick(notice->confirmButton(), Qt::LeftButton);
                ASSERT_TRUE(waitUntil([&] { return app.router->currentRouteName() == c.opens; }));
            }
        }
        // A board is told once; a memory until it is written and stored.
        EXPECT_EQ(DeviceWriteJournal(journalPath()).unfinished().size(),
                  kind.startsWith(QLatin1String("memory")) ? 1 : 0);
        english.use();
    }
}

Remote gateRemote(const QString &code, int channel)
{
    Remote remote;
    remote.name = QStringLiteral("Remote ") + code;
    remote.code = code;
    remote.counter = QStringLiteral("7");
    RemoteButton button;
    button.order = 1;
    button.channel = channel;
    remote.remoteButtons = QList<RemoteButton>{button};
    return remote;
}

QString channelsOf(const std::optional<QList<Remote>> &remotes)
{
    QStringList channels;
    for (const Remote &remote : remotes.value_or(QList<Remote>()))
        for (const RemoteButton &button : remote.remoteButtons.value_or(QList<RemoteButton>()))
            channels.append(QStringLiteral("%1:%2").arg(remote.code).arg(button.channel));
    return channels.join(u',');
}

// A memory write cut after some of its slots (the window left anyway, the
// process killed) keeps what it was writing, the key bytes read from the
// receiver included; the next start's notice leads to the write summary of
// that receiver with it, and writing there puts it on the receiver and in the
// database. An Open that does not reach the receiver leaves it told again, at
// this start and the next, until then.
TEST_F(WindowCloseTest, AMemoryWriteCutShortIsWrittenAgainFromTheNextStartsNotice)
{
    const struct {
        const char *what;
        ConnectionType path;
        bool leaveAnyway;
        // The next start's language, for the pictures of its write summary.
        const char *language;
    } cases[] = {
        {"left_anyway", ConnectionType::bluetooth, true, "it"},
        {"killed", ConnectionType::bluetooth, false, "en"},
        {"killed_relay", ConnectionType::internet, false, nullptr},
    };
    MemoryService &memories = serviceLocator().get<MemoryService>();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString what = QString::fromLatin1(c.what);
        const bool relayed = c.path == ConnectionType::internet;
        test::SimulatedBoard &board = relayed ? *relayBoard : *ble->board;
        test::SimulatedReceiverMemory &receiver = relayed ? *relayReceiver : *this->receiver;
        const QString deviceId = relayed ? kGateway : ble->deviceId();
        QFile::remove(journalPath());
        journal = std::make_shared<DeviceWriteJournal>(journalPath());
        board.clearJournal();

        // Stored with remote 100 on channel 3; written with it on channel 2 and remote 200 added.
        Memory stored = storedMemory({gateRemote(QStringLiteral("100"), 3)});
        Memory intended = stored;
        QList<Remote> remotes = *stored.remotes;
        remotes[0].remoteButtons = QList<RemoteButton>{remotes[0].remoteButtons->first().copyWith({.channel = 2})};
        remotes.append(gateRemote(QStringLiteral("200"), 1));
        // Read from the receiver with a second key on channel 3.
        const QByteArray keys = QByteArray::fromHex("4020");
        remotes.last().slotKeys = keys;
        intended.remotes = remotes;
        board.setRoundTrip(40ms);
        const QString killed = tempPath(QStringLiteral("killed_%1.json").arg(what));
        {
            HostedApp app(journal);
            ASSERT_TRUE(app.exposed);
            writeMemory(c.path, deviceId, intended);
            ASSERT_TRUE(waitUntil([&] { return slotWrites(board) >= 5; }, 20s));
            if (c.leaveAnyway) {
                EXPECT_FALSE(app.window.close());
                ConfirmDialog *asking = app.dialog();
                ASSERT_TRUE(asking);
                QTest::mouseClick(asking->confirmButton(), Qt::LeftButton);
                ASSERT_TRUE(waitUntil([&app] { return !app.window.isVisible(); }));
            } else {
                // What a killed process leaves: the file as it is now.
                ASSERT_TRUE(QFile::copy(journalPath(), killed));
            }
        }
        // The process ends here: nothing more reaches the receiver.
        if (relayed)
            cloud.setFault("POST", QStringLiteral("/mqtt-handler/receive"), {.status = 500});
        else
            board.dropLink();
        ASSERT_NO_FATAL_FAILURE(awaitCutWrite(board));
        cloud.clearFaults();
        EXPECT_LT(slotWrites(board), 30) << "cut short";
        EXPECT_EQ(channelsOf(runTask(memories.findOne(*stored.id)).remotes), "100:3") << "the database holds the old";
        const std::optional<KeptMemoryWrite> keptWrite = runTask(memories.pendingWrite(c.path, deviceId, account()));
        ASSERT_TRUE(keptWrite);
        const std::optional<Memory> kept = keptWrite->memory;
        EXPECT_EQ(channelsOf(kept->remotes), "100:2,200:1") << "the one being written is kept";
        ASSERT_EQ(kept->remotes->size(), 2);
        EXPECT_EQ(kept->remotes->at(1).slotKeys, std::optional<QByteArray>(keys));
        EXPECT_EQ(kept->remotes->at(1).counter, intended.remotes->at(1).counter);
        EXPECT_EQ(kept->memoryType.id, intended.memoryType.id);
        EXPECT_EQ(kept->memoryType.size, 30);

        // The next start: its notice opens the write summary of that receiver.
        auto nextRun = std::make_shared<DeviceWriteJournal>(c.leaveAnyway ? journalPath() : killed);
        ASSERT_EQ(nextRun->unfinished().size(), 1);
        if (c.language)
            useLanguage(QLatin1String(c.language));
        HostedApp app(nextRun, [&](AppRouter::ScreenBindings &screens) { bindMemoryFlow(screens, nextRun); });
        ASSERT_TRUE(app.exposed);
        ConfirmDialog *notice = app.dialog();
        ASSERT_TRUE(notice);

        // Opened while the receiver cannot be reached, then back: told again.
        reachable(c.path, false);
        board.clearJournal();
        QTest::mouseClick(notice->confirmButton(), Qt::LeftButton);
        // Stopped where the board is first reached (an administrator is asked no board password).
        ASSERT_TRUE(waitUntil(
            [&] {
                QWidget *screen = app.router->currentScreen();
                const auto *retry = screen ? screen->findChild<RetryError *>() : nullptr;
                return app.router->isIdle() && retry && retry->isVisible();
            },
            20s))
            << app.router->stackRouteNames().join(u',').toStdString();
        app.router->popUntilRouteWithName(HomeRoute::name);
        notice = app.dialog();
        ASSERT_TRUE(notice) << "told again at this start";
        EXPECT_TRUE(HostedApp::text(notice).contains("Garage north")) << HostedApp::text(notice).toStdString();
        EXPECT_EQ(DeviceWriteJournal(nextRun->path()).unfinished().size(), 1) << "and at the next";
        EXPECT_EQ(slotWrites(board), 0);
        reachable(c.path, true);
        QTest::mouseClick(notice->confirmButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil(
            [&] {
                return app.router->isIdle() && app.router->currentRouteName() == MemoryConfigurationSummaryRoute::name;
            },
            20s))
            << app.router->stackRouteNames().join(u',').toStdString();
        auto *summary = qobject_cast<MemoryConfigurationSummaryScreen *>(app.router->currentScreen());
        ASSERT_TRUE(summary);
        ASSERT_TRUE(summary->flow()->document()->memory());
        EXPECT_EQ(channelsOf(summary->flow()->document()->memory()->remotes), "100:2,200:1");
        ASSERT_TRUE(waitUntil(
            [&] { return summary->flow()->orchestrator()->state().fetchEeTypeStatus == FetchEeTypeStatus::success; },
            20s));
        EXPECT_TRUE(summary->isConnected());
        EXPECT_EQ(summary->summaryValue(QStringLiteral("models.memory.name")), "Garage north");
        if (c.language) {
            for (const QSize size : {QSize(390, 696), QSize(1280, 800)}) {
                app.window.resize(size);
                ASSERT_TRUE(test::settleForPicture(&app.window));
                ASSERT_TRUE(test::savePicture(app.window.grab(), QStringLiteral("%1/memory_write_again_%2_%3.png")
                                                                     .arg(screenshotDir(), QLatin1String(c.language))
                                                                     .arg(size.width())));
            }
            app.window.resize(390, 696);
        }

        // Written again from there: the receiver and the database hold it, nothing is kept.
        ASSERT_TRUE(writeFromSummary(app, summary));
        EXPECT_EQ(MemorySlotRecord::fromBytes(receiver.slot(0)).code, 100u);
        EXPECT_EQ(MemorySlotRecord::fromBytes(receiver.slot(0)).channel, 2);
        EXPECT_EQ(MemorySlotRecord::fromBytes(receiver.slot(1)).code, 200u);
        EXPECT_EQ(receiver.slot(1).mid(MemorySlotRecord::keyOffset, MemorySlotRecord::keyBytes), keys);
        EXPECT_EQ(channelsOf(runTask(memories.findOne(*stored.id)).remotes), "100:2,200:1");
        EXPECT_FALSE(runTask(memories.pendingWrite(c.path, deviceId, account())));
        EXPECT_FALSE(nextRun->isWriting());
        EXPECT_TRUE(DeviceWriteJournal(nextRun->path()).unfinished().isEmpty());
        english.use();
    }
}

// Dropping a memory write cut short says first what it means; Back leads to
// the notice again, Drop forgets the kept memory and the notice with it.
TEST_F(WindowCloseTest, DroppingAMemoryWriteCutShortSaysWhatItMeansFirst)
{
    const ConnectionType path = ConnectionType::internet;
    Memory intended = storedMemory({gateRemote(QStringLiteral("100"), 3)});
    intended.remotes = QList<Remote>{gateRemote(QStringLiteral("600"), 2)};
    cutShort(path, intended);
    ASSERT_FALSE(HasFatalFailure());
    for (const QString &language : {QStringLiteral("it"), QStringLiteral("en")}) {
        SCOPED_TRACE(language.toStdString());
        useLanguage(language);
        auto nextRun = std::make_shared<DeviceWriteJournal>(journalPath());
        HostedApp app(nextRun);
        ASSERT_TRUE(app.exposed);
        ConfirmDialog *notice = app.dialog();
        ASSERT_TRUE(notice);
        EXPECT_EQ(notice->cancelButton()->label(), kelvora::tr(QStringLiteral("miscellaneous.buttons.drop")));
        const auto showing = [&app](const char *title) {
            return waitUntil([&] {
                const ConfirmDialog *shown = app.visibleDialog();
                return shown && HostedApp::text(shown).startsWith(kelvora::tr(QLatin1String(title)));
            });
        };
        QTest::mouseClick(notice->cancelButton(), Qt::LeftButton);
        ASSERT_TRUE(showing("miscellaneous.dialogs.device_write.drop.title"));
        ConfirmDialog *dropping = app.dialog();
        EXPECT_TRUE(HostedApp::text(dropping).contains("\"Garage north\"")) << HostedApp::text(dropping).toStdString();
        app.look(screenshotDir(), QStringLiteral("cut_short_drop_%1").arg(language));
        if (language == QLatin1String("it")) {
            // Back: nothing is dropped, and the notice asks again.
            QTest::mouseClick(dropping->cancelButton(), Qt::LeftButton);
            ASSERT_TRUE(showing("miscellaneous.dialogs.device_write.cut_short.title"));
            EXPECT_TRUE(runTask(serviceLocator().get<MemoryService>().pendingWrite(path, kGateway, account())));
            EXPECT_EQ(DeviceWriteJournal(journalPath()).unfinished().size(), 1);
            continue;
        }
        EXPECT_TRUE(HostedApp::text(dropping).contains("may keep part")) << HostedApp::text(dropping).toStdString();
        QTest::mouseClick(dropping->confirmButton(), Qt::LeftButton);
        ASSERT_TRUE(app.dialogGone());
        EXPECT_FALSE(runTask(serviceLocator().get<MemoryService>().pendingWrite(path, kGateway, account())));
        EXPECT_TRUE(DeviceWriteJournal(journalPath()).unfinished().isEmpty());
        EXPECT_EQ(app.router->currentRouteName(), HomeRoute::name);
    }
    english.use();
}

// A write cut short under one account is never shown with its data to
// another: that one learns only that the receiver may hold part of a write,
// once a run, and nothing of it is offered there; the account that wrote it
// is told at its next start and finishes it.
TEST_F(WindowCloseTest, AKeptWriteStaysWithItsAccountAndIsFinishedByIt)
{
    const ConnectionType path = ConnectionType::internet;
    test::SimulatedReceiverMemory &receiver = *relayReceiver;
    MemoryService &memories = serviceLocator().get<MemoryService>();
    Memory intended = storedMemory({gateRemote(QStringLiteral("100"), 3)});
    intended.remotes = QList<Remote>{gateRemote(QStringLiteral("4711"), 2), gateRemote(QStringLiteral("200"), 1)};
    cutShort(path, intended);
    ASSERT_FALSE(HasFatalFailure());
    const QString ada = account();

    // Another account signs in on this machine.
    addBea(true);
    for (const QString &language : {QStringLiteral("it"), QStringLiteral("en")}) {
        SCOPED_TRACE(language.toStdString());
        useLanguage(language);
        auto nextRun = std::make_shared<DeviceWriteJournal>(journalPath());
        HostedApp app(nextRun, [&](AppRouter::ScreenBindings &screens) { bindMemoryFlow(screens, nextRun); });
        ASSERT_TRUE(app.exposed);
        ConfirmDialog *notice = app.dialog();
        ASSERT_TRUE(notice);
        const QString told = HostedApp::text(notice);
        EXPECT_TRUE(told.contains(kGateway)) << told.toStdString();
        for (const char *ada : {"Garage", "4711", "ada@"})
            EXPECT_FALSE(told.contains(QLatin1String(ada))) << told.toStdString();
        EXPECT_FALSE(notice->cancelButton() && notice->cancelButton()->isVisible()) << "nothing to open or drop";
        app.look(screenshotDir(), QStringLiteral("cut_short_other_account_%1").arg(language));
        QTest::mouseClick(notice->confirmButton(), Qt::LeftButton);
        ASSERT_TRUE(app.dialogGone());
        // Told once a run: home again says nothing, and nothing opened.
        app.router->replaceAll({HomeRoute()});
        ASSERT_TRUE(waitUntil([&] { return app.router->isIdle(); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(app.visibleDialog(), nullptr);
        EXPECT_EQ(app.router->stackRouteNames(), QStringList{HomeRoute::name});
        EXPECT_FALSE(runTask(memories.pendingWrite(path, kGateway, QStringLiteral("bea@example.com"))));
        EXPECT_TRUE(runTask(memories.pendingWrite(path, kGateway, ada))) << "kept for the account that wrote it";
        EXPECT_EQ(DeviceWriteJournal(journalPath()).unfinished().size(), 1);
    }
    english.use();

    // The account that wrote it, at its next start.
    runTask(serviceLocator().get<AppService>().setCurrentUserEmail(ada));
    auto nextRun = std::make_shared<DeviceWriteJournal>(journalPath());
    HostedApp app(nextRun, [&](AppRouter::ScreenBindings &screens) { bindMemoryFlow(screens, nextRun); });
    ASSERT_TRUE(app.exposed);
    EXPECT_TRUE(HostedApp::text(app.dialog()).contains("Garage north"));
    MemoryConfigurationSummaryScreen *summary = openFromNotice(app);
    ASSERT_TRUE(summary);
    EXPECT_EQ(channelsOf(summary->flow()->document()->memory()->remotes), "4711:2,200:1");
    ASSERT_TRUE(writeFromSummary(app, summary));
    EXPECT_EQ(MemorySlotRecord::fromBytes(receiver.slot(0)).code, 4711u);
    EXPECT_EQ(channelsOf(runTask(memories.findOne(*intended.id)).remotes), "4711:2,200:1");
    EXPECT_FALSE(runTask(memories.pendingWrite(path, kGateway, ada)));
    EXPECT_TRUE(DeviceWriteJournal(journalPath()).unfinished().isEmpty());
}

// A kept write whose memory was deleted on another device since is not
// written: the user is told so, and stores it as a new memory or drops it;
// either way it is not told again. A write of it from elsewhere in the flow is
// refused before the receiver is touched.
TEST_F(WindowCloseTest, AKeptWriteOfAMemoryDeletedElsewhereIsNotWrittenUntilTheUserChooses)
{
    const struct {
        const char *what;
        bool storeAsNew;
        const char *language;
    } cases[] = {{"drop", false, "it"}, {"store_as_new", true, "en"}};
    MemoryService &memories = serviceLocator().get<MemoryService>();
    const ConnectionType path = ConnectionType::bluetooth;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(journalPath());
        journal = std::make_shared<DeviceWriteJournal>(journalPath());
        Memory intended = storedMemory({gateRemote(QStringLiteral("100"), 3)});
        intended.remotes = QList<Remote>{gateRemote(QStringLiteral("300"), 2)};
        cutShort(path, intended);
        ASSERT_FALSE(HasFatalFailure());
        // Deleted on another device, as the pull of that deletion leaves the row.
        runTask(serviceLocator().get<AppDatabase>().run([id = *intended.id](SqliteConnection &db) {
            SqlQuery(db, QStringLiteral("UPDATE memory SET is_deleted = 1 WHERE id = ?")).bindAll(id).execute();
        }));
        ble->board->clearJournal();
        writeMemory(path, ble->deviceId(), intended);
        ASSERT_TRUE(waitUntil([this] {
            return memoryBloc->state().saveMemoryConfigurationStatus == SaveMemoryConfigurationStatus::failure;
        }));
        EXPECT_EQ(memoryBloc->state().error->className(), "MemoryDeletedElsewhereFailure");
        memoryBloc.reset();
        EXPECT_EQ(slotWrites(*ble->board), 0);

        useLanguage(QLatin1String(c.language));
        auto nextRun = std::make_shared<DeviceWriteJournal>(journalPath());
        ASSERT_EQ(nextRun->unfinished().size(), 1);
        HostedApp app(nextRun, [&](AppRouter::ScreenBindings &screens) { bindMemoryFlow(screens, nextRun); });
        ASSERT_TRUE(app.exposed);
        ConfirmDialog *notice = app.dialog();
        ASSERT_TRUE(notice);
        QTest::mouseClick(notice->confirmButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] {
            return app.router->currentRouteName() == MemoryConfigurationOperationChoiceRoute::name &&
                   app.visibleDialog() != nullptr;
        }));
        ConfirmDialog *deleted = app.dialog();
        EXPECT_TRUE(HostedApp::text(deleted).contains("\"Garage north\"")) << HostedApp::text(deleted).toStdString();
        app.look(screenshotDir(), QStringLiteral("kept_write_deleted_elsewhere_%1").arg(QLatin1String(c.language)));
        EXPECT_EQ(slotWrites(*ble->board), 0) << "nothing written before the user chose";
        QTest::mouseClick(c.storeAsNew ? deleted->confirmButton() : deleted->cancelButton(), Qt::LeftButton);
        if (c.storeAsNew) {
            ASSERT_TRUE(waitUntil([&] {
                return app.router->isIdle() && app.router->currentRouteName() == MemoryConfigurationSummaryRoute::name;
            }));
            auto *summary = qobject_cast<MemoryConfigurationSummaryScreen *>(app.router->currentScreen());
            ASSERT_TRUE(summary);
            ASSERT_TRUE(waitUntil([&] {
                return summary->flow()->orchestrator()->state().fetchEeTypeStatus == FetchEeTypeStatus::success;
            }));
            ASSERT_TRUE(writeFromSummary(app, summary));
            EXPECT_EQ(MemorySlotRecord::fromBytes(receiver->slot(0)).code, 300u);
            const QList<qint64> live = runTask(serviceLocator().get<AppDatabase>().run([](SqliteConnection &db) {
                QList<qint64> ids;
                SqlQuery query(db,
                               QStringLiteral("SELECT id FROM memory WHERE name = 'Garage north' AND is_deleted = 0"));
                while (query.next())
                    ids.append(query.row().integer(0));
                return ids;
            }));
            ASSERT_EQ(live.size(), 1);
            EXPECT_NE(live.constFirst(), *intended.id) << "stored as a new memory";
            EXPECT_EQ(channelsOf(runTask(memories.findOne(live.constFirst())).remotes), "300:2");
        } else {
            ASSERT_TRUE(app.dialogGone());
            EXPECT_EQ(app.router->currentRouteName(), MemoryConfigurationOperationChoiceRoute::name);
            EXPECT_EQ(slotWrites(*ble->board), 0);
        }
        EXPECT_FALSE(runTask(memories.pendingWrite(path, ble->deviceId(), account())));
        EXPECT_TRUE(nextRun->unfinished().isEmpty());
        EXPECT_TRUE(DeviceWriteJournal(journalPath()).unfinished().isEmpty()) << "not told again";
    }
    english.use();
}

// The kept write lays the remotes and type it was writing over the memory as
// stored now: a rename pulled from another device meanwhile stays, and is not
// sent back as this machine's edit.
TEST_F(WindowCloseTest, AResumedWriteKeepsARenamePulledMeanwhile)
{
    const ConnectionType path = ConnectionType::bluetooth;
    MemoryService &memories = serviceLocator().get<MemoryService>();
    Memory intended = storedMemory({gateRemote(QStringLiteral("100"), 3)});
    // As uploaded: nothing of it waits.
    runTask(onAppDatabase(serviceLocator().get<AppDatabase>(),
                          [id = *intended.id](AppDatabase &db) { MemoryOfflineRepository::markAsExported(db, {id}); }));
    intended.remotes = QList<Remote>{gateRemote(QStringLiteral("100"), 2), gateRemote(QStringLiteral("500"), 1)};
    cutShort(path, intended);
    ASSERT_FALSE(HasFatalFailure());
    // Renamed on another device, as a pull stores it.
    runTask(serviceLocator().get<AppDatabase>().run([id = *intended.id](SqliteConnection &db) {
        SqlQuery(db, QStringLiteral("UPDATE memory SET name = 'Garage south', address = 'Via Roma 2' WHERE id = ?"))
            .bindAll(id)
            .execute();
    }));

    auto nextRun = std::make_shared<DeviceWriteJournal>(journalPath());
    HostedApp app(nextRun, [&](AppRouter::ScreenBindings &screens) { bindMemoryFlow(screens, nextRun); });
    ASSERT_TRUE(app.exposed);
    MemoryConfigurationSummaryScreen *summary = openFromNotice(app);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->summaryValue(QStringLiteral("models.memory.name")), "Garage south");
    ASSERT_TRUE(writeFromSummary(app, summary));
    const Memory stored = runTask(memories.findOne(*intended.id));
    EXPECT_EQ(stored.name, "Garage south");
    EXPECT_EQ(stored.address, std::optional<QString>(QStringLiteral("Via Roma 2")));
    EXPECT_EQ(channelsOf(stored.remotes), "100:2,500:1");
    const std::optional<QStringList> changed =
        runTask(serviceLocator().get<AppDatabase>().run([id = *intended.id](SqliteConnection &db) {
            return SyncLedger::changedFields(db, QStringLiteral("memory"), id);
        }));
    const QStringList fields = changed.value_or(QStringList());
    EXPECT_FALSE(fields.contains(QStringLiteral("name")) || fields.contains(QStringLiteral("address")) ||
                 fields.contains(SyncLedger::allFields))
        << fields.join(u',').toStdString();
}

// A write whose connection failed before any slot reached the receiver
// leaves nothing to tell.
TEST_F(WindowCloseTest, AWriteThatNeverReachedTheReceiverLeavesNoNotice)
{
    reachable(ConnectionType::bluetooth, false);
    ble->board->clearJournal();
    writeMemory();
    ASSERT_TRUE(waitUntil(
        [this] { return memoryBloc->state().saveMemoryConfigurationStatus == SaveMemoryConfigurationStatus::failure; },
        20s));
    EXPECT_EQ(slotWrites(*ble->board), 0);
    EXPECT_TRUE(journal->unfinished().isEmpty());
    EXPECT_TRUE(DeviceWriteJournal(journalPath()).unfinished().isEmpty());
    reachable(ConnectionType::bluetooth, true);
}

// A death after the last slot and before the memory is stored is told at the
// next start: the write's record ends only once the database holds it.
TEST_F(WindowCloseTest, ADeathBetweenTheSlotsAndTheStoreIsToldAtTheNextStart)
{
    Memory memory = storedMemory({gateRemote(QStringLiteral("100"), 3)});
    memory.remotes = QList<Remote>{gateRemote(QStringLiteral("300"), 2)};
    std::promise<void> open;
    std::shared_future<void> opened = open.get_future().share();
    ble->board->setRoundTrip(20ms);
    writeMemory(ConnectionType::bluetooth, ble->deviceId(), memory);
    ASSERT_TRUE(waitUntil([this] { return slotWrites(*ble->board) >= 1; }, 20s));
    // The store waits behind this job until the test lets it go.
    runDetached(serviceLocator().get<AppDatabase>().run([opened](SqliteConnection &) { opened.wait(); }));
    ASSERT_TRUE(waitUntil([this] { return slotWrites(*ble->board) == 30 && !ble->board->isConnected(); }, 20s));
    QTest::qWait(100);
    // What a death now leaves to the next start.
    const QList<DeviceWrite> told = DeviceWriteJournal(journalPath()).unfinished();
    open.set_value();
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told.constFirst().kind, DeviceWrite::Kind::memory);
    EXPECT_EQ(told.constFirst().deviceId, ble->deviceId());
    ASSERT_TRUE(waitUntil([this] {
        return memoryBloc->state().saveMemoryConfigurationStatus == SaveMemoryConfigurationStatus::success;
    }));
    EXPECT_TRUE(DeviceWriteJournal(journalPath()).unfinished().isEmpty()) << "ended once stored";
}

// A write that ended leaves nothing to tell; a window without one closes at once.
TEST_F(WindowCloseTest, AWriteThatEndsLeavesNothingAndTheWindowClosesWithoutAsking)
{
    {
        HostedApp app(journal);
        writeBoard();
        ASSERT_TRUE(waitUntil([this] { return boardBloc->state().writeStatus == ConfigurationWriteStatus::success; }));
        EXPECT_FALSE(journal->isWriting());
        EXPECT_TRUE(app.window.close());
    }
    EXPECT_TRUE(DeviceWriteJournal(journalPath()).unfinished().isEmpty());
}

// Closing the window inside the memory flow with a change not yet written
// asks as the forms do, also under a picker opened from the flow; staying
// keeps the window and the change, leaving closes. Back inside the flow keeps
// its own rule and asks nothing.
TEST_F(WindowCloseTest, ClosingInsideAMemoryFlowWithUnwrittenChangesAsksAndStayingKeepsThem)
{
    const Memory stored = storedMemory({gateRemote(QStringLiteral("100"), 3), gateRemote(QStringLiteral("200"), 1)});
    const auto codes = [](const std::shared_ptr<MemoryConfigurationFlow> &flow) {
        QStringList held;
        for (const Remote &remote : flow->document()->remotes())
            held.append(remote.code);
        return held.join(u',');
    };
    // The flow's remotes summary over its operation choice, with remote 200 deleted.
    const auto openWithADeletion = [&](HostedApp &app) -> std::shared_ptr<MemoryConfigurationFlow> {
        app.router->replaceAll(
            {HomeRoute(), MemoryConfigurationOperationChoiceRoute(ble->deviceId(), ConnectionType::bluetooth, true)});
        if (!waitUntil([&] { return app.router->isIdle() && app.router->stackRouteNames().size() == 2; }))
            return nullptr;
        auto *choice = qobject_cast<MemoryConfigurationOperationChoiceScreen *>(app.router->currentScreen());
        std::shared_ptr<MemoryConfigurationFlow> flow = choice->flow();
        flow->document()->open(stored);
        app.router->push(MemoryConfigurationRemotesSummaryRoute(flow->visit()));
        if (!waitUntil([&] {
                return app.router->isIdle() &&
                       app.router->currentRouteName() == MemoryConfigurationRemotesSummaryRoute::name;
            }))
            return nullptr;
        flow->document()->removeRemotes({stored.remotes->at(1)});
        return flow;
    };
    for (const QString &language : {QStringLiteral("it"), QStringLiteral("en")}) {
        SCOPED_TRACE(language.toStdString());
        useLanguage(language);
        HostedApp app(journal, [&](AppRouter::ScreenBindings &screens) { bindMemoryFlow(screens, journal); });
        ASSERT_TRUE(app.exposed);
        std::shared_ptr<MemoryConfigurationFlow> flow = openWithADeletion(app);
        ASSERT_TRUE(flow);
        // The channel picker of a remote, opened from the flow, on top.
        app.router->push(RemoteButtonAssociationRoute(1, 3));
        ASSERT_TRUE(waitUntil([&] { return app.router->isIdle() && app.router->stackRouteNames().size() == 4; }));

        EXPECT_FALSE(app.window.close());
        ConfirmDialog *asking = app.dialog();
        ASSERT_TRUE(asking);
        EXPECT_EQ(asking->findChild<QLabel *>(QStringLiteral("dialogContent"))->text(),
                  kelvora::tr(QStringLiteral("miscellaneous.dialogs.confirm.subtitle.unsaved_changes")));
        app.look(screenshotDir(), QStringLiteral("window_close_memory_flow_%1").arg(language));
        QTest::mouseClick(asking->cancelButton(), Qt::LeftButton);
        ASSERT_TRUE(app.dialogGone());
        EXPECT_TRUE(app.window.isVisible());
        EXPECT_EQ(app.router->currentRouteName(), RemoteButtonAssociationRoute::name);
        EXPECT_EQ(codes(flow), "100") << "staying keeps the change";

        EXPECT_FALSE(app.window.close());
        asking = app.dialog();
        ASSERT_TRUE(asking);
        QTest::mouseClick(asking->confirmButton(), Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&app] { return !app.window.isVisible(); }));
        EXPECT_EQ(runTask(serviceLocator().get<MemoryService>().findOne(*stored.id)).remotes->size(), 2)
            << "nothing was written or stored";
    }

    // Back from the summary leaves without a question, as the flow's back does.
    HostedApp app(journal, [&](AppRouter::ScreenBindings &screens) { bindMemoryFlow(screens, journal); });
    ASSERT_TRUE(app.exposed);
    ASSERT_TRUE(openWithADeletion(app));
    auto *summary = app.router->currentScreen();
    QTest::mouseClick(summary->findChild<BaseSecondaryAppBar *>()->backButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] {
        return app.router->isIdle() && app.router->currentRouteName() == MemoryConfigurationOperationChoiceRoute::name;
    }));
    EXPECT_EQ(app.visibleDialog(), nullptr);
}

// The next start's notice of a memory write leads to the connection screen of
// the board that holds the memory, which names the board as every other
// connection screen does, not the memory.
TEST_F(WindowCloseTest, TheNoticesConnectionScreenNamesTheBoard)
{
    // A technician: the board's PIN is asked over the connection screen, which stays to be seen.
    runTask(serviceLocator().get<UserService>().pullOne(
        UserApiDTO::fromJson(test::changed(test::jsonObject(test::kUserJson), {{"role", "technician"}}))));
    ble->board->setValue(Type::cbPassword, QByteArray("123456"));
    for (const QString &language : {QStringLiteral("it"), QStringLiteral("en")}) {
        SCOPED_TRACE(language.toStdString());
        QFile::remove(journalPath());
        leaveAMemoryWriteOfTheBluetoothBoard();
        auto nextRun = std::make_shared<DeviceWriteJournal>(journalPath());
        useLanguage(language);
        HostedApp app(nextRun, [&](AppRouter::ScreenBindings &screens) { bindMemoryFlow(screens, nextRun); });
        ASSERT_TRUE(app.exposed);
        ConfirmDialog *notice = app.dialog();
        ASSERT_TRUE(notice);
        QTest::mouseClick(notice->confirmButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return app.window.findChild<PasswordBottomSheet *>() != nullptr; }));
        auto *connecting = qobject_cast<ControlBoardsConnectionScreen *>(app.router->currentScreen());
        ASSERT_TRUE(connecting);
        const QString subtitle = connecting->findChild<ConnectionBody *>()->titles()->subtitleLabel()->text();
        EXPECT_TRUE(subtitle.contains(ble->deviceId())) << subtitle.toStdString();
        EXPECT_FALSE(subtitle.contains(QLatin1String("Garage north"))) << subtitle.toStdString();
        for (const QSize size : {QSize(390, 696), QSize(1280, 800)}) {
            app.window.resize(size);
            ASSERT_TRUE(test::settleForPicture(&app.window));
            ASSERT_TRUE(test::savePicture(
                app.window.grab(),
                QStringLiteral("%1/next_start_connection_%2_%3.png").arg(screenshotDir(), language).arg(size.width())));
        }
    }
}

// The next start's notice and the retry view of a PIN sheet closed without
// the PIN take the keyboard as they show: Enter opens what the notice tells
// of, and Enter on the retry view asks for the board's PIN again.
TEST_F(WindowCloseTest, TheNoticeAndTheRetryOfAClosedPinSheetAnswerEnterAtOnce)
{
    runTask(serviceLocator().get<UserService>().pullOne(
        UserApiDTO::fromJson(test::changed(test::jsonObject(test::kUserJson), {{"role", "technician"}}))));
    ble->board->setValue(Type::cbPassword, QByteArray("123456"));
    leaveAMemoryWriteOfTheBluetoothBoard();
    auto nextRun = std::make_shared<DeviceWriteJournal>(journalPath());
    HostedApp app(nextRun, [&](AppRouter::ScreenBindings &screens) { bindMemoryFlow(screens, nextRun); });
    ASSERT_TRUE(app.exposed);
    const auto press = [](Qt::Key key) {
        QWidget *focus = QApplication::focusWidget();
        if (!focus)
            return false;
        QTest::keyClick(focus, key);
        return true;
    };
    const auto pinSheet = [&app] {
        auto *sheet = app.window.findChild<PasswordBottomSheet *>();
        return sheet && sheet->isVisible() ? sheet : nullptr;
    };
    ASSERT_TRUE(app.dialog());
    QCoreApplication::processEvents();
    const QString startsOn = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    ASSERT_TRUE(press(Qt::Key_Return)) << "nothing takes the keyboard";
    ASSERT_TRUE(waitUntil([&] { return pinSheet() != nullptr; }))
        << "Enter did not open the write; the keyboard was on " << startsOn.toStdString();

    ASSERT_TRUE(press(Qt::Key_Escape));
    RetryError *retry = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        QWidget *screen = app.router->currentScreen();
        retry = screen ? screen->findChild<RetryError *>() : nullptr;
        return retry && retry->isVisible() && !pinSheet();
    }));
    QCoreApplication::processEvents();
    for (const QString &language : {QStringLiteral("it"), QStringLiteral("en")}) {
        useLanguage(language);
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(app.router->currentScreen(), &change);
        for (const QSize size : {QSize(390, 696), QSize(1280, 800)}) {
            app.window.resize(size);
            ASSERT_TRUE(test::settleForPicture(&app.window));
            ASSERT_TRUE(test::savePicture(
                app.window.grab(),
                QStringLiteral("%1/pin_retry_%2_%3.png").arg(screenshotDir(), language).arg(size.width())));
        }
    }
    app.window.resize(390, 696);
    ASSERT_TRUE(press(Qt::Key_Return));
    EXPECT_TRUE(waitUntil([&] { return pinSheet() != nullptr; })) << "Enter did not retry";
}

// A crash keeps the record that was written before the write began.
TEST_F(WindowCloseTest, AWriteRunningWhenTheProcessEndsIsInTheFileAlready)
{
    ble->board->setRoundTrip(60ms);
    writeMemory();
    ASSERT_TRUE(waitUntil([this] { return journal->isWriting(); }));
    const QList<DeviceWrite> unfinished = DeviceWriteJournal(journalPath()).unfinished();
    ASSERT_EQ(unfinished.size(), 1);
    EXPECT_EQ(unfinished.constFirst().kind, DeviceWrite::Kind::memory);
    EXPECT_EQ(unfinished.constFirst().name, "Garage north");
    EXPECT_TRUE(unfinished.constFirst().memoryId.has_value());
    // Seen while it runs: the rest of the write need not be slow.
    ble->board->setRoundTrip(0ms);
    ASSERT_TRUE(waitUntil([this] { return !journal->isWriting(); }, 20s));
    EXPECT_TRUE(DeviceWriteJournal(journalPath()).unfinished().isEmpty());
}

// A write that cannot be noted first is not started: nothing reaches the receiver.
TEST_F(WindowCloseTest, AWriteThatCannotBeNotedFirstIsNotStarted)
{
    // A folder where the file belongs.
    ASSERT_TRUE(QDir().mkpath(journalPath()));
    journal = std::make_shared<DeviceWriteJournal>(journalPath());
    ble->board->clearJournal();
    writeMemory();
    ASSERT_TRUE(waitUntil([this] {
        return memoryBloc->state().saveMemoryConfigurationStatus == SaveMemoryConfigurationStatus::failure;
    }));
    ASSERT_TRUE(memoryBloc->state().error);
    EXPECT_EQ(memoryBloc->state().error->className(), "DeviceWriteNotRecordedFailure");
    EXPECT_TRUE(ble->board->journal().empty()) << ble->board->journalText().join(", ").toStdString();
    EXPECT_FALSE(journal->isWriting());
}

// A lock or unlock chosen before a write was cut short goes with the write
// again: the summary opened from the notice shows the choice and asks for the
// new password as a lock chosen there does, the receiver takes it, and the
// database stores the lock state the receiver was given, for a stored memory
// and a new one.
TEST_F(WindowCloseTest, ALockChosenBeforeACutIsWrittenByTheResumeAndStoredAsWritten)
{
    using LockChoice = MemoryConfigurationDocument::LockChoice;
    const struct {
        const char *what;
        ConnectionType path;
        bool stored;
        bool lockedBefore;
        LockChoice choice;
    } cases[] = {
        {"stored_lock_relay", ConnectionType::internet, true, false, LockChoice::lock},
        {"new_lock", ConnectionType::bluetooth, false, false, LockChoice::lock},
        {"stored_unlock", ConnectionType::bluetooth, true, true, LockChoice::unlock},
    };
    MemoryService &memories = serviceLocator().get<MemoryService>();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = QStringLiteral("Gate ") + QLatin1String(c.what);
        test::SimulatedReceiverMemory &receiver = c.path == ConnectionType::internet ? *relayReceiver : *this->receiver;
        receiver.content().locked = c.lockedBefore;
        QFile::remove(journalPath());
        journal = std::make_shared<DeviceWriteJournal>(journalPath());
        Memory intended =
            c.stored ? storedMemory({gateRemote(QStringLiteral("100"), 3)}, name, c.lockedBefore) : newMemory({}, name);
        intended.remotes = QList<Remote>{gateRemote(QStringLiteral("100"), 2), gateRemote(QStringLiteral("200"), 1)};
        const std::optional<QString> password =
            c.choice == LockChoice::lock ? std::optional<QString>(QStringLiteral("ABC123")) : std::nullopt;
        cutShort(c.path, intended, c.choice, password);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(receiver.content().locked, c.lockedBefore) << "the lock comes after the last slot";

        auto nextRun = std::make_shared<DeviceWriteJournal>(journalPath());
        HostedApp app(nextRun, [&](AppRouter::ScreenBindings &screens) { bindMemoryFlow(screens, nextRun); });
        ASSERT_TRUE(app.exposed);
        MemoryConfigurationSummaryScreen *summary = openFromNotice(app);
        ASSERT_TRUE(summary);
        EXPECT_EQ(summary->lockField()->value().toInt(), int(c.choice));
        EXPECT_EQ(summary->passwordShown(), c.choice == LockChoice::lock);
        if (password) {
            // Asked again, as on the summary: a password is kept nowhere.
            EXPECT_TRUE(summary->passwordField()->text().isEmpty());
            summary->passwordField()->setValue(*password);
        }
        ASSERT_TRUE(writeFromSummary(app, summary));
        const bool locked = c.choice == LockChoice::lock;
        EXPECT_EQ(receiver.content().locked, locked);
        EXPECT_EQ(MemorySlotRecord::fromBytes(receiver.slot(1)).code, 200u);
        const QList<qint64> ids = runTask(serviceLocator().get<AppDatabase>().run([name](SqliteConnection &db) {
            QList<qint64> found;
            SqlQuery query(db, QStringLiteral("SELECT id FROM memory WHERE name = ? AND is_deleted = 0"));
            query.bindAll(name);
            while (query.next())
                found.append(query.row().integer(0));
            return found;
        }));
        ASSERT_EQ(ids.size(), 1);
        const Memory stored = runTask(memories.findOne(ids.constFirst()));
        EXPECT_EQ(stored.isBlocked, locked) << "stored as the receiver was written";
        EXPECT_EQ(channelsOf(stored.remotes), "100:2,200:1");
        EXPECT_FALSE(runTask(memories.pendingWrite(c.path, deviceOf(c.path), account())));
        receiver.content().locked = false;
    }
}

// A whole write of the receiver from a new flow settles a kept write only
// when it writes what the kept write holds; before the memory as stored or
// another memory goes there, the user is asked as the notice's Drop asks.
// Back (Escape) writes nothing and keeps it; Drop forgets it and writes.
TEST_F(WindowCloseTest, AWholeWriteOfSomethingElseAsksBeforeItDropsAKeptWrite)
{
    enum class Writes { asStored, another, anotherWithTheKeptSlots, asKept };
    const struct {
        const char *what;
        ConnectionType path;
        Writes writes;
        const char *language;
    } cases[] = {
        {"as_stored", ConnectionType::bluetooth, Writes::asStored, "it"},
        {"another_relay", ConnectionType::internet, Writes::another, "en"},
        // Settled by it, the kept memory's change would never be stored.
        {"another_with_the_kept_slots", ConnectionType::bluetooth, Writes::anotherWithTheKeptSlots, nullptr},
        {"as_kept", ConnectionType::bluetooth, Writes::asKept, nullptr},
    };
    MemoryService &memories = serviceLocator().get<MemoryService>();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        test::SimulatedBoard &board = boardOf(c.path);
        test::SimulatedReceiverMemory &receiver = c.path == ConnectionType::internet ? *relayReceiver : *this->receiver;
        QFile::remove(journalPath());
        journal = std::make_shared<DeviceWriteJournal>(journalPath());
        const Memory stored = storedMemory({gateRemote(QStringLiteral("100"), 3)});
        Memory intended = stored;
        intended.remotes = QList<Remote>{gateRemote(QStringLiteral("100"), 2), gateRemote(QStringLiteral("200"), 1)};
        cutShort(c.path, intended);
        ASSERT_FALSE(HasFatalFailure());
        Memory writing = stored;
        if (c.writes == Writes::another)
            writing = storedMemory({gateRemote(QStringLiteral("700"), 1)}, QStringLiteral("Gate east"));
        else if (c.writes == Writes::anotherWithTheKeptSlots)
            writing = storedMemory(*intended.remotes, QStringLiteral("Gate east"));
        else if (c.writes == Writes::asKept)
            writing.remotes = intended.remotes; // the same change, made again by hand

        if (c.language)
            useLanguage(QLatin1String(c.language));
        auto nextRun = std::make_shared<DeviceWriteJournal>(journalPath());
        HostedApp app(nextRun, [&](AppRouter::ScreenBindings &screens) { bindMemoryFlow(screens, nextRun); });
        ASSERT_TRUE(app.exposed);
        ASSERT_TRUE(app.dialog());
        QTest::keyClick(app.router->view(), Qt::Key_Escape);
        ASSERT_TRUE(app.dialogGone());
        board.clearJournal();
        MemoryConfigurationSummaryScreen *summary = summaryFor(app, c.path, writing);
        ASSERT_TRUE(summary);
        if (c.writes != Writes::asKept) {
            ConfirmDialog *asking = pressWriteUntil(app, summary, "miscellaneous.dialogs.device_write.drop.title");
            ASSERT_TRUE(asking);
            EXPECT_TRUE(HostedApp::text(asking).contains("\"Garage north\"")) << HostedApp::text(asking).toStdString();
            if (c.language)
                app.look(screenshotDir(), QStringLiteral("kept_write_drop_before_write_%1").arg(c.language));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            ASSERT_TRUE(app.dialogGone());
            EXPECT_EQ(slotWrites(board), 0) << "nothing written";
            EXPECT_TRUE(runTask(memories.pendingWrite(c.path, deviceOf(c.path), account())));
            EXPECT_EQ(DeviceWriteJournal(journalPath()).unfinished().size(), 1);
            asking = pressWriteUntil(app, summary, "miscellaneous.dialogs.device_write.drop.title");
            ASSERT_TRUE(asking);
            QTest::mouseClick(asking->confirmButton(), Qt::LeftButton);
            ASSERT_TRUE(backAtOperationChoice(app));
        } else {
            ASSERT_TRUE(writeFromSummary(app, summary));
        }
        const Remote first = writing.remotes->constFirst();
        EXPECT_EQ(MemorySlotRecord::fromBytes(receiver.slot(0)).code, first.code.toUInt());
        EXPECT_EQ(MemorySlotRecord::fromBytes(receiver.slot(0)).channel, first.remoteButtons->constFirst().channel);
        EXPECT_FALSE(runTask(memories.pendingWrite(c.path, deviceOf(c.path), account())));
        EXPECT_TRUE(DeviceWriteJournal(journalPath()).unfinished().isEmpty());
        english.use();
    }
}

// After another account wrote its own memory whole to the receiver, the kept
// write's account is told so, not by whom, and asked before its write goes
// over that one. Through the relay the notice and the summary name the
// gateway and say the write goes to the receiver behind it now.
TEST_F(WindowCloseTest, AWholeWriteByAnotherAccountIsToldBeforeTheKeptWriteGoesOverIt)
{
    const ConnectionType path = ConnectionType::internet;
    MemoryService &memories = serviceLocator().get<MemoryService>();
    Memory intended = storedMemory({gateRemote(QStringLiteral("100"), 3)});
    intended.remotes = QList<Remote>{gateRemote(QStringLiteral("4711"), 2), gateRemote(QStringLiteral("200"), 1)};
    cutShort(path, intended);
    ASSERT_FALSE(HasFatalFailure());
    const QString ada = account();

    addBea(true);
    writeMemory(path, kGateway, storedMemory({gateRemote(QStringLiteral("900"), 1)}, QStringLiteral("Bea gate")));
    ASSERT_TRUE(waitUntil(
        [this] { return memoryBloc->state().saveMemoryConfigurationStatus == SaveMemoryConfigurationStatus::success; },
        20s));
    memoryBloc.reset();
    ASSERT_EQ(MemorySlotRecord::fromBytes(relayReceiver->slot(0)).code, 900u);
    runTask(serviceLocator().get<AppService>().setCurrentUserEmail(ada));

    for (const QString &language : {QStringLiteral("it"), QStringLiteral("en")}) {
        SCOPED_TRACE(language.toStdString());
        useLanguage(language);
        auto nextRun = std::make_shared<DeviceWriteJournal>(journalPath());
        HostedApp app(nextRun, [&](AppRouter::ScreenBindings &screens) { bindMemoryFlow(screens, nextRun); });
        ASSERT_TRUE(app.exposed);
        ConfirmDialog *notice = app.dialog();
        ASSERT_TRUE(notice);
        const QString told = HostedApp::text(notice);
        EXPECT_TRUE(told.contains(kGateway) && told.contains("Garage north")) << told.toStdString();
        for (const char *bea : {"Bea", "bea@"})
            EXPECT_FALSE(told.contains(QLatin1String(bea))) << told.toStdString();
        if (language == QLatin1String("en")) {
            EXPECT_TRUE(told.contains("Since then")) << told.toStdString();
            EXPECT_TRUE(told.contains("now behind the gateway GW-7")) << told.toStdString();
        }
        app.look(screenshotDir(), QStringLiteral("cut_short_written_since_%1").arg(language));

        MemoryConfigurationSummaryScreen *summary = openFromNotice(app);
        ASSERT_TRUE(summary);
        ASSERT_TRUE(summary->relayNote()->isVisible());
        EXPECT_TRUE(summary->relayNote()->text().contains(kGateway)) << summary->relayNote()->text().toStdString();
        for (const QSize size : {QSize(390, 696), QSize(1280, 800)}) {
            app.window.resize(size);
            ASSERT_TRUE(test::settleForPicture(&app.window));
            EXPECT_GE(summary->relayNote()->height(),
                      summary->relayNote()->heightForWidth(summary->relayNote()->width()));
            ASSERT_TRUE(test::savePicture(app.window.grab(), QStringLiteral("%1/memory_write_relay_resume_%2_%3.png")
                                                                 .arg(screenshotDir(), language)
                                                                 .arg(size.width())));
        }
        app.window.resize(390, 696);
        relayBoard->clearJournal();
        ConfirmDialog *asking = pressWriteUntil(
            app, summary, "features.memory_configuration.presentation.screens.summary.dialogs.written_since.title");
        ASSERT_TRUE(asking);
        EXPECT_TRUE(HostedApp::text(asking).contains("Garage north")) << HostedApp::text(asking).toStdString();
        app.look(screenshotDir(), QStringLiteral("kept_write_written_since_%1").arg(language));
        if (language == QLatin1String("it")) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            ASSERT_TRUE(app.dialogGone());
            EXPECT_EQ(slotWrites(*relayBoard), 0) << "nothing written";
            EXPECT_EQ(MemorySlotRecord::fromBytes(relayReceiver->slot(0)).code, 900u);
            continue;
        }
        QTest::mouseClick(asking->confirmButton(), Qt::LeftButton);
        ASSERT_TRUE(backAtOperationChoice(app));
    }
    english.use();
    EXPECT_EQ(MemorySlotRecord::fromBytes(relayReceiver->slot(0)).code, 4711u);
    EXPECT_EQ(channelsOf(runTask(memories.findOne(*intended.id)).remotes), "4711:2,200:1");
    EXPECT_FALSE(runTask(memories.pendingWrite(path, kGateway, ada)));
    EXPECT_TRUE(DeviceWriteJournal(journalPath()).unfinished().isEmpty());
}

// A write of the receiver that runs while the home screen shows (as when a
// link opened during it replaced the screens) holds that receiver's notice
// back, so that no second write of it starts, whether it started before the
// home screen or while the notice looked the receiver's kept write up; a write
// of another receiver does not, and with two receivers kept the other is told.
TEST_F(WindowCloseTest, NoNoticeOfAReceiverWhileItsWriteRuns)
{
    Memory intended = storedMemory({gateRemote(QStringLiteral("100"), 3)});
    intended.remotes = QList<Remote>{gateRemote(QStringLiteral("100"), 2), gateRemote(QStringLiteral("200"), 1)};
    Memory relayed = storedMemory({gateRemote(QStringLiteral("500"), 3)}, QStringLiteral("Gate west"));
    relayed.remotes = QList<Remote>{gateRemote(QStringLiteral("500"), 2)};
    enum class Starts { beforeHome, whileLookingUp };
    const struct {
        const char *what;
        QList<ConnectionType> cut; // before this case, besides what is kept already
        ConnectionType running;
        Starts starts;
        const char *told; // none: no notice while the write runs
    } cases[] = {
        {"other_receiver", {ConnectionType::bluetooth}, ConnectionType::internet, Starts::beforeHome, "Garage north"},
        {"same_receiver", {}, ConnectionType::bluetooth, Starts::beforeHome, nullptr},
        {"same_receiver_while_looked_up",
         {ConnectionType::bluetooth},
         ConnectionType::bluetooth,
         Starts::whileLookingUp,
         nullptr},
        {"two_receivers_the_first_written",
         {ConnectionType::internet},
         ConnectionType::bluetooth,
         Starts::beforeHome,
         "Gate west"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        for (const ConnectionType path : c.cut) {
            cutShort(path, path == ConnectionType::bluetooth ? intended : relayed);
            ASSERT_FALSE(HasFatalFailure());
        }
        const bool same = c.running == ConnectionType::bluetooth;
        test::SimulatedBoard &board = boardOf(c.running);
        journal = std::make_shared<DeviceWriteJournal>(journalPath());
        ASSERT_FALSE(journal->unfinished().isEmpty());
        if (c.starts == Starts::whileLookingUp) {
            // The write starts while the database looks up the receiver's kept write for the notice.
            const QString writer = account();
            LookupHold hold(serviceLocator().get<AppDatabase>());
            HostedApp app(journal);
            ASSERT_TRUE(app.exposed);
            ASSERT_TRUE(waitUntil([&] { return hold.reached(); }));
            DeviceWriteJournal::Mark writing = journal->begin({.kind = DeviceWrite::Kind::memory,
                                                               .connectionType = c.running,
                                                               .deviceId = deviceOf(c.running),
                                                               .name = intended.name,
                                                               .memoryId = intended.id,
                                                               .account = writer});
            hold.release();
            // A read queued behind the notice's answers once the notice has had it.
            runTask(serviceLocator().get<UserService>().findMe());
            QCoreApplication::processEvents();
            EXPECT_EQ(app.visibleDialog(), nullptr) << "told while its write runs";
            writing = {};
            EXPECT_TRUE(app.dialog()) << "the write ended unfinished: told now";
            continue;
        }
        board.clearJournal();
        board.setRoundTrip(40ms);
        writeMemory(c.running, deviceOf(c.running),
                    same ? intended
                         : storedMemory({gateRemote(QStringLiteral("300"), 1)}, QStringLiteral("Gate east")));
        ASSERT_TRUE(waitUntil([this] { return journal->isWriting(); }));
        HostedApp app(journal);
        ASSERT_TRUE(app.exposed);
        if (!c.told) {
            ASSERT_TRUE(waitUntil([&] { return app.visibleDialog() || slotWrites(board) >= 10; }, 20s));
            EXPECT_EQ(app.visibleDialog(), nullptr) << "told while its write runs";
            EXPECT_TRUE(journal->isWriting());
        } else {
            ConfirmDialog *notice = app.dialog();
            ASSERT_TRUE(notice) << "told while another receiver is written";
            EXPECT_TRUE(HostedApp::text(notice).contains(QLatin1String(c.told)))
                << HostedApp::text(notice).toStdString();
            EXPECT_TRUE(journal->isWriting());
        }
        board.setRoundTrip(0ms);
        ASSERT_TRUE(waitUntil(
            [this] {
                return memoryBloc->state().saveMemoryConfigurationStatus == SaveMemoryConfigurationStatus::success;
            },
            20s));
        memoryBloc.reset();
        QCoreApplication::processEvents();
        if (!c.told) {
            EXPECT_EQ(app.visibleDialog(), nullptr) << "written whole: nothing left to tell";
            EXPECT_TRUE(journal->unfinished().isEmpty());
        }
    }
}

// The notice says a write was cut short whether the link was lost or Kelvora
// closed. Put aside on the home screen it does not come back over the menu,
// nor when the menu closes, only when the home screen shows again after
// another screen.
TEST_F(WindowCloseTest, APutAsideNoticeComesBackOnTheHomeScreenOnly)
{
    Memory intended = storedMemory({gateRemote(QStringLiteral("100"), 3)});
    intended.remotes = QList<Remote>{gateRemote(QStringLiteral("100"), 2)};
    cutShort(ConnectionType::bluetooth, intended);
    ASSERT_FALSE(HasFatalFailure());
    auto nextRun = std::make_shared<DeviceWriteJournal>(journalPath());
    HostedApp app(nextRun);
    ASSERT_TRUE(app.exposed);
    ConfirmDialog *notice = app.dialog();
    ASSERT_TRUE(notice);
    EXPECT_TRUE(HostedApp::text(notice).contains("the link was lost or Kelvora closed"))
        << HostedApp::text(notice).toStdString();
    QTest::keyClick(app.router->view(), Qt::Key_Escape);
    ASSERT_TRUE(app.dialogGone());

    // The notice reads the account before it shows: a read queued after that one has it shown.
    const auto settled = [&app] {
        runTask(serviceLocator().get<UserService>().findMe());
        QCoreApplication::processEvents();
        return app.router->isIdle();
    };
    runDetached(CustomMenu::show(app.router->currentScreen()));
    ASSERT_TRUE(waitUntil([&] {
        const auto *menu = app.window.findChild<CustomMenu *>();
        return menu && menu->isVisible() && app.router->isIdle();
    }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(app.visibleDialog(), nullptr) << "not over the menu";
    QTest::keyClick(app.router->view(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !app.router->showsModal() || app.visibleDialog(); }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(app.visibleDialog(), nullptr) << "not when the menu closes";

    app.router->push(ControlBoardsDiscoveryBluetoothRoute());
    ASSERT_TRUE(waitUntil([&] { return app.router->isIdle() && app.router->stackRouteNames().size() == 2; }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(app.visibleDialog(), nullptr) << "not over another screen";
    app.router->pop();
    EXPECT_TRUE(app.dialog()) << "back on the home screen";
}

// A kept write noted by an earlier build, without an account, opens the
// memory it names only for the account that owns it: another account's
// stored memory is never opened.
TEST_F(WindowCloseTest, AKeptWriteOfAnEarlierBuildWithoutAnAccountOpensOnlyTheAccountsOwnMemory)
{
    const Memory own = storedMemory({gateRemote(QStringLiteral("100"), 3)});
    const QString ada = account();
    addBea(true);
    const Memory beas = storedMemory({gateRemote(QStringLiteral("900"), 1)}, QStringLiteral("Bea gate"));
    runTask(serviceLocator().get<AppService>().setCurrentUserEmail(ada));
    const struct {
        const char *what;
        const Memory *memory;
        bool opens;
    } cases[] = {{"own", &own, true}, {"another_accounts", &beas, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(journalPath());
        {
            DeviceWriteJournal run(journalPath());
            DeviceWriteJournal::Mark left = run.begin({.kind = DeviceWrite::Kind::memory,
                                                       .connectionType = ConnectionType::bluetooth,
                                                       .deviceId = ble->deviceId(),
                                                       .name = c.memory->name,
                                                       .memoryId = c.memory->id});
            run.leaveWhileWriting();
        }
        auto nextRun = std::make_shared<DeviceWriteJournal>(journalPath());
        HostedApp app(nextRun, [&](AppRouter::ScreenBindings &screens) { bindMemoryFlow(screens, nextRun); });
        ASSERT_TRUE(app.exposed);
        ConfirmDialog *notice = app.dialog();
        ASSERT_TRUE(notice);
        QTest::mouseClick(notice->confirmButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] {
            return app.router->isIdle() &&
                   app.router->stackRouteNames().contains(MemoryConfigurationOperationChoiceRoute::name);
        }));
        const bool opened = waitUntil(
            [&] {
                return app.router->isIdle() && app.router->currentRouteName() == MemoryConfigurationSummaryRoute::name;
            },
            c.opens ? 20s : 1s);
        EXPECT_EQ(opened, c.opens);
        QWidget *screen = app.router->currentScreen();
        if (auto *summary = qobject_cast<MemoryConfigurationSummaryScreen *>(screen)) {
            ASSERT_TRUE(summary->flow()->document()->memory());
            EXPECT_EQ(summary->flow()->document()->memory()->id, own.id);
        } else if (auto *choice = qobject_cast<MemoryConfigurationOperationChoiceScreen *>(screen)) {
            EXPECT_FALSE(choice->flow()->document()->memory()) << "another account's memory is held";
        }
    }
}

} // namespace
} // namespace kelvora
