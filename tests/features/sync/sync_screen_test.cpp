/*
 * Widget tests that drive the sync screen and then the home screen through the app router, with a
 * real sync service talking to the fixture's cloud double and the shipped English texts. open()
 * builds a router whose sync route runs syncAll on the fixture's service and whose home route
 * reads the shared fake connectivity source and two Bluetooth fields at click time; the other
 * routes are plain labels named after their route, so the stack can be checked by name. Each test
 * first arranges faults, rows or notices, then opens a router, waits with settledOn or a
 * visibility poll, and checks texts in English and Italian. It takes pictures at the small and
 * wide window sizes and resets the router before the next size, so every size gets a fresh run.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QListWidget>
#include <QTest>

#include "app/injection.h"
#include "core/extensions/string_extensions.h"
#include "core/localization/translations.h"
#include "core/localization/translations_loader.h"
#include "core/platform/app_links.h"
#include "core/presentation/widgets/custom_primary_button.h"
#include "core/presentation/widgets/retry_error.h"
#include "core/presentation/widgets/toast.h"
#include "core/routing/app_router.h"
#include "core/utils/error_utils.h"
#include "features/home/presentation/screens/home_screen.h"
#include "features/home/presentation/widgets/home_card.h"
#include "features/sync/bloc/sync_bloc.h"
#include "features/sync/presentation/screens/sync_screen.h"
#include "features/sync/presentation/widgets/sync_animation.h"
#include "features/sync/presentation/widgets/sync_report_view.h"
#include "services/sync_fixture.h"
#include "support/english_texts.h"
#include "support/fake_connectivity_source.h"
#include "support/pictures.h"
#include "support/read_only_file.h"
#include "support/screen_support.h"

namespace kelvora {
namespace {

using test::changed;
using test::jsonObject;
using test::runTask;
using test::waitUntil;

// The sync screen first and the home screen after it, behind a router
// without guards, with a real sync service against the cloud double and the
// shipped English texts.
class SyncScreenTest : public test::SyncServiceTest {
protected:
    // Signs in before the texts and links are set up; takePendingLinks drops any link still
    // pending from an earlier test, so the router built here only sees links the test delivers
    // itself.
    void SetUp() override
    {
        // The base fixture goes first: sync, cloud and serviceLocator, used below and in open(),
        // come from it.
        SyncServiceTest::SetUp();
        signIn(false);
        englishTexts.use();
        registerAppLinks(serviceLocator());
        AppLinks::instance().takePendingLinks();
    }

    // The router is reset before the base fixture tears down, because its sync screen holds a raw
    // pointer to the fixture's service and its screens share the connection.
    void TearDown() override
    {
        router.reset();
        // Tests switch the translations to Italian, so the English texts are restored after each
        // test whatever it left active.
        englishTexts.restore();
        SyncServiceTest::TearDown();
    }

    // The default size of 390x696 is the small window that most pictures use; tests pass 1280x800
    // or 780x1392 for wide ones.
    void open(QSize size = {390, 696})
    {
        AppRouter::Options options = test::routerOptions();
        // A raw pointer, so the screen factory does not own the service; it stays valid only while
        // the fixture's sync lives, which is why TearDown drops the router first.
        SyncService *service = sync.get();
        // Each time the sync route is built it gets a new SyncScreen with a callable that starts a
        // fresh syncAll, so every open and every retry can run the service again.
        options.screens.insert(SyncRoute::name, [service, source = connection](const PageRouteInfo &) {
            return new SyncScreen([service] { return service->syncAll(); }, source);
        });
        // The Bluetooth state is read through lambdas on this fixture rather than copied, so a
        // test can change bluetoothOn or bluetoothLost after the home screen exists and the next
        // card click sees the new value.
        options.screens.insert(HomeRoute::name, [this, source = connection](const PageRouteInfo &) {
            return new HomeScreen(
                source, [this] { return bluetoothOn; }, [this] { return bluetoothLost; });
        });
        // The routes the home cards and links lead to are built as labels whose object name is the
        // route name, enough for stackRouteNames checks.
        for (const QString &name : {ControlBoardsDiscoveryInternetRoute::name,
                                    ControlBoardsDiscoveryBluetoothRoute::name, SettingsRoute::name}) {
            options.screens.insert(name, [name](const PageRouteInfo &) -> QWidget * {
                auto *screen = new QLabel(name);
                screen->setObjectName(name);
                return screen;
            });
        }
        // Without animation a push or replace ends at once, though settledOn still waits for the
        // router to report idle.
        options.animated = false;
        // The router listens to the AppLinks singleton, so AppLinks::instance().deliver reaches
        // whichever router is open.
        options.links = &AppLinks::instance();
        // ASSERT_TRUE here returns from open() alone, so start is never called on a router that
        // could not be shown.
        ASSERT_TRUE(test::showRouter(router, options, size));
        router->start(); // the initial route "/" is the sync screen's
    }

    // Polls until the router is idle and its stack equals the list exactly, bottom first; for
    // example {Home, Settings} means Settings is on top. Gives false when waitUntil gives up.
    bool settledOn(const QStringList &stack) const
    {
        // Both conditions are checked together, so a stack that passes through the wanted names
        // while a change is still running does not count.
        return waitUntil([&] { return router->isIdle() && router->stackRouteNames() == stack; });
    }
    // qobject_cast gives null when the current screen is another type, which is why the waits test
    // syncScreen() before they use it.
    SyncScreen *syncScreen() const { return qobject_cast<SyncScreen *>(router->currentScreen()); }
    HomeScreen *homeScreen() const { return qobject_cast<HomeScreen *>(router->currentScreen()); }
    // Toasts are found as children of the router's view; tests count them before and after a click
    // to see exactly one new one.
    QList<CustomToast *> toasts() const { return router->view()->findChildren<CustomToast *>(); }
    // Grabs the whole window and saves it as a PNG under the screenshot folder; a failed save
    // fails the test.
    void picture(const QString &name) const
    {
        ASSERT_TRUE(test::savePicture(router->view()->window()->grab(),
                                      screenshotDir() + u'/' + name + QStringLiteral(".png")));
    }

    // The widget's texts in Italian, laid out again.
    static void inItalian(QWidget *widget)
    {
        // Installs the bundled Italian table; the widget itself only takes the new texts once it
        // gets the language change event below.
        Translations::instance().setTable(QStringLiteral("it"), test::bundledTable(QStringLiteral("it")));
        // Sent synchronously to the given widget, so its labels are retranslated before this
        // function returns.
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(widget, &change);
        QCoreApplication::processEvents(); // the relayout the new texts asked for
    }

    // The report of a run opened at `size`, once it shows; none when it never does.
    SyncReportView *reportAt(QSize size)
    {
        // Each call opens a new router; the tests reset the previous one first, through
        // continueHome or router.reset().
        open(size);
        // When the report never shows, the null makes the caller's ASSERT_TRUE fail instead of
        // dereferencing a missing view.
        if (!waitUntil([&] { return syncScreen() && syncScreen()->reportView()->isVisible(); }))
            return nullptr;
        return syncScreen()->reportView();
    }
    // The report's summary, a line each.
    static QStringList summaryLines(const SyncReportView *report)
    {
        // The summary label holds every line joined by newlines; splitting gives one entry per
        // line in display order, which the tests compare as a whole list.
        return report->findChild<QLabel *>(QStringLiteral("syncReportSummary"))->text().split(u'\n');
    }

    // Back to English, then on from the report to the home screen, for the next size.
    void continueHome(SyncReportView *report)
    {
        // English goes back before the click, so the next size's run and its report start in
        // English.
        Translations::instance().setTable(QStringLiteral("en"), test::bundledTable(QStringLiteral("en")));
        // The report's continue button is the only way on; the run itself never moves to home
        // while the report shows.
        QTest::mouseClick(report->continueButton(), Qt::LeftButton);
        // ASSERT_TRUE returns from this helper only; callers wrap it in ASSERT_NO_FATAL_FAILURE so
        // the loop stops too.
        ASSERT_TRUE(settledOn({HomeRoute::name}));
        // Dropped here, so the next size opens a new router with a new run.
        router.reset();
    }

    // Opens the screen at the size on a run that fails, takes its picture, and gives the message it shows.
    QString failureShownAt(QSize size, const QString &pictureName)
    {
        // A reset first, so the loop's second size gets its own router and its own failing run.
        router.reset();
        open(size);
        // ADD_FAILURE does not stop the test; the empty message it gives makes the caller's
        // contains checks fail with a readable output.
        if (!waitUntil([&] { return syncScreen() && syncScreen()->retryError()->isVisible(); })) {
            ADD_FAILURE() << "no failure shown";
            return {};
        }
        // For 390x696 and a name of "sync_screen_disk_full" the picture is saved as
        // "sync_screen_disk_full_390x696".
        picture(QStringLiteral("%1_%2x%3").arg(pictureName).arg(size.width()).arg(size.height()));
        return syncScreen()->retryError()->message();
    }

    // Starts on Wi-Fi; tests change kinds before opening or even while the home screen shows, and
    // both screens see the change because they share this object.
    std::shared_ptr<test::FakeConnectivitySource> connection =
        std::make_shared<test::FakeConnectivitySource>(QList<ConnectionKind>{ConnectionKind::wifi});
    // False by default, so the home screen's Bluetooth card warns unless a test turns it on.
    bool bluetoothOn = false;
    // Empty by default; the lost-Bluetooth warning only names a reason once a test sets one here.
    QString bluetoothLost;
    // Built by open() and reset by tests between sizes; TearDown resets it last of all.
    std::unique_ptr<AppRouter> router;
    // Switched on in SetUp and restored in TearDown.
    test::EnglishTexts englishTexts;
};

TEST_F(SyncScreenTest, OnlineItSynchronisesAndThenReplacesTheStackWithHome)
{
    // A 400 ms delay on the memory types keeps the run in loading long enough to check the
    // animation, the title and take a picture.
    cloud.setFault("GET", "/memory-types", {.delay = std::chrono::milliseconds(400)});
    open();
    ASSERT_TRUE(settledOn({SyncRoute::name}));
    // The bloc's status is checked, not only the widgets, so the animation check below happens
    // during a run that is truly loading.
    ASSERT_TRUE(waitUntil([&] { return syncScreen() && syncScreen()->bloc()->state().status == SyncStatus::loading; }));
    EXPECT_TRUE(syncScreen()->animation()->isVisible());
    EXPECT_EQ(syncScreen()->findChild<QLabel *>(QStringLiteral("syncTitle"))->text(),
              kelvora::tr(QStringLiteral("features.sync.presentation.screens.sync.title")));
    picture(QStringLiteral("sync_screen_390x696"));

    // Only home in the stack: the sync screen is replaced, not covered.
    ASSERT_TRUE(settledOn({HomeRoute::name}));
    EXPECT_EQ(cloud.requestsTo("GET", "/control-board-entries").size(), 1) << "the full run went through";
    EXPECT_FALSE(router->canPop()) << "the sync screen can never be returned to";
    picture(QStringLiteral("home_screen_390x696"));
}

TEST_F(SyncScreenTest, OfflineItGoesHomeAtOnceWithoutARequest)
{
    // With no connection the screen should go on to home without starting a run.
    connection->kinds = {ConnectionKind::none};
    open();
    ASSERT_TRUE(settledOn({HomeRoute::name}));
    // Not a single request reached the cloud double, not even the first list.
    EXPECT_TRUE(cloud.requests().isEmpty());
    EXPECT_TRUE(toasts().isEmpty()) << "no message either";
}

TEST_F(SyncScreenTest, ARunThatEndsUnderALinkedScreenPutsHomeUnderIt)
{
    // Three cases of a settings link arriving while the sync screen is in charge; in every one
    // home must end up under the linked screen.
    const struct {
        const char *name;
        bool online;
        bool beforeFirstFrame;
    } cases[] = {
        {"online, link during the run", true, false},
        {"online, link before the first frame", true, true},
        {"offline, link before the first frame", false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Requests are cleared per case, so the count checked below belongs to this case alone.
        cloud.clearRequests();
        // The delay keeps an online run busy while the link arrives; offline cases make no
        // request, so it has no effect there.
        cloud.setFault("GET", "/memory-types", {.delay = std::chrono::milliseconds(300)});
        connection->kinds = {c.online ? ConnectionKind::wifi : ConnectionKind::none};
        open();
        // Only the "during the run" case waits for loading; the others deliver the link right
        // after open, before any frame.
        if (!c.beforeFirstFrame) {
            ASSERT_TRUE(
                waitUntil([&] { return syncScreen() && syncScreen()->bloc()->state().status == SyncStatus::loading; }));
        }
        // The settings link is delivered through the singleton the router listens to.
        AppLinks::instance().deliver(QUrl(QStringLiteral("kelvora://settings-route")));
        ASSERT_TRUE(settledOn({HomeRoute::name, SettingsRoute::name}));
        // An online case still finishes its run (one request to the board entries); an offline one
        // makes none.
        EXPECT_EQ(cloud.requestsTo("GET", "/control-board-entries").size(), c.online ? 1 : 0);
        // Popping the linked screen shows what lies under it: home, not the sync screen.
        ASSERT_TRUE(router->pop());
        EXPECT_EQ(router->stackRouteNames(), QStringList{HomeRoute::name});
        // Reset before the next case, so each case opens its own router from the sync route.
        router.reset();
    }
}

TEST_F(SyncScreenTest, AFailedRunShowsItsErrorAndOnlyASuccessfulRetryLeadsOn)
{
    // A 500 on the remotes list makes every run fail until the faults are cleared.
    cloud.setFault("GET", "/remotes", {.status = 500});
    open();
    ASSERT_TRUE(waitUntil([&] { return syncScreen() && syncScreen()->bloc()->state().status == SyncStatus::failure; }));
    RetryError *retry = syncScreen()->retryError();
    ASSERT_TRUE(waitUntil([&] { return retry->isVisible(); }));
    EXPECT_FALSE(syncScreen()->animation()->isVisible());
    // The shown message must be the translation of the error key the error helpers give for the
    // bloc's exception.
    EXPECT_EQ(retry->message(), kelvora::tr(ErrorUtils::getErrorMessage(syncScreen()->bloc()->state().exception)));
    // Keys start with "failures.", as the endless-list key does; a message starting with it would
    // mean a key shown untranslated.
    EXPECT_FALSE(retry->message().startsWith(QStringLiteral("failures."))) << "translated";
    picture(QStringLiteral("sync_screen_failed_390x696"));

    // Retried while the cloud still fails: still here.
    QTest::mouseClick(retry->retryButton(), Qt::LeftButton);
    // Two requests to the remotes mean the retry started a new run that reached the cloud again.
    ASSERT_TRUE(waitUntil([&] { return cloud.requestsTo("GET", "/remotes").size() == 2; }));
    // The second run fails like the first, and the stack below shows the screen stayed on the sync
    // route.
    ASSERT_TRUE(waitUntil([&] { return syncScreen()->bloc()->state().status == SyncStatus::failure; }));
    EXPECT_EQ(router->stackRouteNames(), QStringList{SyncRoute::name});

    // With the faults gone the next retry's run succeeds and the screen is replaced by home.
    cloud.clearFaults();
    QTest::mouseClick(retry->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(settledOn({HomeRoute::name}));
}

TEST_F(SyncScreenTest, AnErrorThatIsNoFailureOfOursShowsTheUnknownFailure)
{
    // The router's own run completes first, so the screen built below runs alone.
    open();
    ASSERT_TRUE(settledOn({HomeRoute::name}));
    // A screen on its own, whose run fails with something that is no failure of ours.
    SyncScreen screen(
        []() -> QCoro::Task<SyncReport> {
            // An int is thrown, which is no exception type of the app; co_return is never reached
            // but makes the lambda a coroutine returning the task type.
            throw 42;
            co_return SyncReport{};
        },
        connection);
    // This screen has no router; it is sized like the small window and shown so its run starts.
    screen.resize(390, 696);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return screen.bloc()->state().status == SyncStatus::failure; }));
    // An exception is still kept in the state, so the error helper has something to map to the
    // message checked next.
    ASSERT_TRUE(screen.bloc()->state().exception);
    EXPECT_EQ(screen.retryError()->message(),
              kelvora::tr(ErrorUtils::getErrorMessage(screen.bloc()->state().exception)));
}

TEST_F(SyncScreenTest, HomeCardsCheckTheirPreconditionFirst)
{
    // Offline, so the internet card's precondition fails.
    connection->kinds = {ConnectionKind::none};
    open();
    ASSERT_TRUE(settledOn({HomeRoute::name}));
    HomeScreen *home = homeScreen();
    ASSERT_NE(home, nullptr);
    // The card's title must match its translated key, which checks the home screen uses the
    // shipped texts.
    EXPECT_EQ(home->internetCard()->title(),
              kelvora::tr(QStringLiteral("features.home.presentation.screens.home.button.internet_connection.title")));

    struct Case {
        const char *name;
        HomeCard *card;
        const char *warning;
    };
    // Two cases, one per card: offline for the internet card and the adapter off for the Bluetooth
    // card, since bluetoothOn is still false.
    for (const Case &c : {Case{"offline", home->internetCard(), "internet_not_available"},
                          Case{"adapter off", home->bluetoothCard(), "bluetooth_not_available"}}) {
        SCOPED_TRACE(c.name);
        // Counting before the click, so toasts left by the earlier case do not count.
        const qsizetype before = toasts().size();
        QTest::mouseClick(c.card, Qt::LeftButton);
        // Exactly one more toast: a second toast for one click would also fail this wait.
        ASSERT_TRUE(waitUntil([&] { return toasts().size() == before + 1; }));
        // The newest toast is last; its message label is found by its object name and compared
        // with the warning key built from the case's suffix.
        EXPECT_EQ(toasts().constLast()->findChild<QLabel *>(QStringLiteral("toastMessage"))->text(),
                  kelvora::tr(QStringLiteral("features.home.presentation.screens.home.toasts.warning.") +
                              QLatin1String(c.warning)));
        EXPECT_EQ(router->stackRouteNames(), QStringList{HomeRoute::name}) << "opens nothing";
    }
    picture(QStringLiteral("home_screen_warning_390x696"));

    // Gone for the rest of the run: the warning says why.
    bluetoothLost = QStringLiteral("BLE server crashed");
    const qsizetype before = toasts().size();
    QTest::mouseClick(home->bluetoothCard(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return toasts().size() == before + 1; }));
    // The expected text is a full English sentence, so it also checks the reason is put after a
    // colon and closed with a full stop.
    EXPECT_EQ(toasts().constLast()->findChild<QLabel *>(QStringLiteral("toastMessage"))->text(),
              "Bluetooth is unavailable until Kelvora is started again: BLE server crashed.");
    EXPECT_EQ(router->stackRouteNames(), QStringList{HomeRoute::name}) << "opens nothing";
    // Cleared, so the later Bluetooth click is decided by bluetoothOn alone.
    bluetoothLost.clear();

    // Back online, so the same home screen's internet card now opens the internet discovery route.
    connection->kinds = {ConnectionKind::wifi};
    QTest::mouseClick(home->internetCard(), Qt::LeftButton);
    ASSERT_TRUE(settledOn({HomeRoute::name, ControlBoardsDiscoveryInternetRoute::name}));
    // Popped back, so the next card click starts from home alone.
    router->pop();
    ASSERT_TRUE(settledOn({HomeRoute::name}));
    // The adapter counts as on now, so the Bluetooth card opens its discovery route; homeScreen()
    // is looked up again after the pop.
    bluetoothOn = true;
    QTest::mouseClick(homeScreen()->bluetoothCard(), Qt::LeftButton);
    ASSERT_TRUE(settledOn({HomeRoute::name, ControlBoardsDiscoveryBluetoothRoute::name}));
}

// The page that takes the place of the run's progress takes the keyboard as
// it shows: Enter retries a failed run, and leads on from a report, at once.
TEST_F(SyncScreenTest, EnterAnswersTheRetryAndTheReportAsSoonAsTheyShow)
{
    // Filled by uploadSaved in the report case.
    qint64 id = 0;
    // Each case gives how to arrange the cloud, which page replaces the run's progress, and how to
    // tell that Enter did its work.
    const struct {
        const char *name;
        std::function<void()> arrange;
        std::function<QWidget *()> page;
        std::function<bool()> answered;
    } cases[] = {
        {"retry", [&] { cloud.setFault("GET", "/remotes", {.status = 500}); },
         [&] { return syncScreen() ? syncScreen()->retryError() : nullptr; },
         [&] { return cloud.requestsTo("GET", "/remotes").size() == 2; }},
        {"report",
         [&] {
             // Faults left by the retry case are cleared first, so the upload below succeeds.
             cloud.clearFaults();
             // ASSERT_NO_FATAL_FAILURE only returns from this lambda; the loop checks
             // HasFatalFailure right after arrange to stop there.
             ASSERT_NO_FATAL_FAILURE(uploadSaved(id));
             renameMemory(id, QStringLiteral("Garage north"));
             // A 403 on every memory update refuses the rename, so the run ends on a report
             // instead of going home.
             cloud.setFault("PUT", "/memories/{documentId}", {.status = 403});
         },
         [&] { return syncScreen() ? syncScreen()->reportView() : nullptr; },
         [&] { return settledOn({HomeRoute::name}); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        // Stops the test when arrange failed fatally, since that failure only left the lambda.
        ASSERT_FALSE(HasFatalFailure());
        // Cleared after arrange, so the upload's own requests do not count towards the retry
        // case's two.
        cloud.clearRequests();
        open();
        // The window is activated so the page that shows can take the keyboard focus.
        router->view()->activateWindow();
        ASSERT_TRUE(waitUntil([&] { return c.page() && c.page()->isVisible(); }));
        // Lets pending focus events arrive before the focus widget is read.
        QCoreApplication::processEvents();
        QWidget *focus = QApplication::focusWidget();
        ASSERT_TRUE(focus) << "nothing takes the keyboard";
        // Enter goes to whatever widget holds focus, not to a chosen button, so the test fails
        // when focus sits anywhere that ignores it.
        QTest::keyClick(focus, Qt::Key_Return);
        EXPECT_TRUE(waitUntil(c.answered)) << "Enter did nothing";
        // Reset per case, so the next case opens a new run.
        router.reset();
    }
}

// A run the cloud refused an edit in shows its report, in the user's
// language, and leads on only when the user has read it.
TEST_F(SyncScreenTest, ARunWithARefusedEditShowsItsReportBeforeGoingHome)
{
    qint64 id = 0;
    // One memory is uploaded and its id kept for the renames below.
    ASSERT_NO_FATAL_FAILURE(uploadSaved(id));
    renameMemory(id, QStringLiteral("Garage with a name long enough to wrap on a narrow window"));
    // Without a times limit the 403 answers every update, so each size's run tells the same
    // refusal again.
    cloud.setFault("PUT", "/memories/{documentId}", {.status = 403});

    for (const QSize size : {QSize(390, 696), QSize(1280, 800)}) {
        SCOPED_TRACE(size.width());
        // Cleared for each size, so every size checks its own run.
        cloud.clearRequests();
        SyncReportView *report = reportAt(size);
        ASSERT_TRUE(report);
        // The record's reason is the translation of the key for a 403.
        const QString reason = kelvora::tr(QStringLiteral("features.sync.report.reason.403"));
        // Two summary lines: the count of changes kept here, then the long local name with the
        // name the cloud still holds.
        EXPECT_EQ(summaryLines(report),
                  (QStringList{QStringLiteral("1 change was kept on this machine, not on the cloud"),
                               "Garage with a name long enough to wrap on a narrow window: the cloud still has the "
                               "name “Garage”"}));
        // One record row: the kind and name on the first line, the reason on the second.
        ASSERT_EQ(report->records()->count(), 1);
        EXPECT_EQ(report->records()->item(0)->text(),
                  QStringLiteral("Memory · Garage with a name long enough to wrap on a narrow window\n") + reason);
        const QString sizeName = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        picture(QStringLiteral("sync_screen_report_en_") + sizeName);
        inItalian(report);
        // The continue button's label follows the language change.
        EXPECT_EQ(report->continueButton()->label(), QStringLiteral("Continua"));
        picture(QStringLiteral("sync_screen_report_it_") + sizeName);
        // English again before continuing, so the next size starts in English.
        Translations::instance().setTable(QStringLiteral("en"), test::bundledTable(QStringLiteral("en")));
        EXPECT_EQ(router->stackRouteNames(), QStringList{SyncRoute::name}) << "the report waits for the user";
        // Only the user's click leads on from the report.
        QTest::mouseClick(report->continueButton(), Qt::LeftButton);
        ASSERT_TRUE(settledOn({HomeRoute::name}));
        router.reset();
        // The refused edit is kept here and sent again: the next run tells it again.
        renameMemory(id, QStringLiteral("Garage with a name long enough to wrap on a narrow window"));
    }
}

// Each line a run may tell now: a refusal with the cloud's words, a change
// that waits for the next run, a record the cloud listed twice; and a list
// that never ends. In English and Italian, on the smallest window and a wide one.
TEST_F(SyncScreenTest, EveryReportLineAndTheEndlessListShowInEnglishAndItalian)
{
    qint64 memoryId = 0;
    qint64 entryId = 0;
    // Uploads a memory and a board entry and keeps both ids.
    ASSERT_NO_FATAL_FAILURE(uploadSaved(memoryId, &entryId));
    // Two remotes with the same document id and code, differing only in name, so the cloud lists
    // one record twice.
    cloud.state().remotes = {changed(test::remote("r1", "100", {}), {{"name", "Gate"}}),
                             changed(test::remote("r1", "100", {}), {{"name", "Garage"}})};

    for (const QSize size : {QSize(390, 696), QSize(1280, 800)}) {
        SCOPED_TRACE(size.width());
        const QString sizeName = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        // Renamed again for each size, so each run has fresh edits to send.
        renameMemory(memoryId, QStringLiteral("Garage at the back of the courtyard"));
        renameEntry(entryId, QStringLiteral("Villa gate ") + sizeName);
        // With times set to 1 only the first update of each kind fails: a 409 on the memory and a
        // 503 on the board entry.
        cloud.setFault("PUT", "/memories/{documentId}", {.status = 409, .times = 1});
        cloud.setFault("PUT", "/control-board-entries/{documentId}", {.status = 503, .times = 1});
        // The laptop renamed the board entry too.
        cloud.state().controlBoardEntries[0] =
            changed(cloud.state().controlBoardEntries[0],
                    {{"name", QStringLiteral("Villa on the laptop ") + sizeName}, {"updatedAt", test::isoAt(5)}});
        SyncReportView *report = reportAt(size);
        ASSERT_TRUE(report);
        const auto summary = [report] { return summaryLines(report); };
        // Five lines: the kept change and what the cloud still has, the change not sent after the
        // 503, the record listed twice, and the clash that kept the local name.
        EXPECT_EQ(summary(),
                  (QStringList{"1 change was kept on this machine, not on the cloud",
                               "Garage at the back of the courtyard: the cloud still has the name “Garage”",
                               "1 change could not be sent; it will be tried again: the cloud had a fault",
                               "1 record could not be synchronised; it will be tried again",
                               QStringLiteral("Villa gate %1: the name was changed on another device too: kept yours "
                                              "(“Villa gate %1”), theirs was “Villa on the laptop %1”")
                                   .arg(sizeName)}));
        // Three rows, one per record the report names.
        EXPECT_EQ(report->records()->count(), 3);
        // The refusal's reason shows under its row alone.
        EXPECT_EQ(report->records()->item(0)->text().section(u'\n', 1),
                  QStringLiteral("the change clashes with the record on the cloud (Forced failure)"));
        picture(QStringLiteral("sync_screen_report_lines_en_") + sizeName);
        inItalian(report);
        // value(2) gives an empty string when there are fewer lines, so a short summary fails the
        // check instead of crashing.
        EXPECT_EQ(summary().value(2),
                  QStringLiteral("1 modifica non è stata inviata; verrà riprovata: il cloud ha avuto un guasto"));
        picture(QStringLiteral("sync_screen_report_lines_it_") + sizeName);
        // Back to English and on to home, failing the test if home never shows.
        ASSERT_NO_FATAL_FAILURE(continueHome(report));
    }

    // A list that never ends stops the run with words that say so.
    cloud.addRoute("GET", "/memory-types", [](const test::CloudRequest &request) {
        // The page is read from the offset in the query; a missing offset gives 0.
        const int page = request.queryValue(QStringLiteral("offset")).toInt();
        return test::CloudResponse::json(QJsonObject{
            {"data",
             QJsonArray{changed(jsonObject(test::kMemoryTypeJson), {{"documentId", QStringLiteral("t%1").arg(page)}})}},
            {"pagination", QJsonObject{{"total", page + 2}, {"limit", 1}, {"offset", page}, {"isLastPage", false}}}});
    });
    for (const QSize size : {QSize(390, 696), QSize(1280, 800)}) {
        SCOPED_TRACE(size.width());
        const QString sizeName = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        open(size);
        // The run stops with an error instead of paging forever.
        ASSERT_TRUE(waitUntil([&] { return syncScreen() && syncScreen()->retryError()->isVisible(); }));
        // The message is the translated key for a list that never ends.
        EXPECT_EQ(syncScreen()->retryError()->message(), kelvora::tr(QStringLiteral("failures.endless_cloud_list")));
        picture(QStringLiteral("sync_screen_endless_list_en_") + sizeName);
        inItalian(syncScreen());
        picture(QStringLiteral("sync_screen_endless_list_it_") + sizeName);
        Translations::instance().setTable(QStringLiteral("en"), test::bundledTable(QStringLiteral("en")));
        // Reset per size, so the next size starts its own run on the same endless route.
        router.reset();
    }
}

// A run whose only news is a change not sent stops on its report, counting
// only what went. Then the lines of changes kept here: a refusal kept on this
// machine, an update the cloud did not find, a deletion here over another
// device's change and one elsewhere over this machine's; in English and
// Italian, on the smallest window and a wide one.
TEST_F(SyncScreenTest, ChangesKeptHereAndDeletionsOverChangesShowInEnglishAndItalian)
{
    qint64 memoryId = 0;
    qint64 entryId = 0;
    ASSERT_NO_FATAL_FAILURE(uploadSaved(memoryId, &entryId));
    // Both records renamed, the memory update failing once with a 503, so only the board entry's
    // change goes up.
    renameMemory(memoryId, QStringLiteral("Garage 1"));
    renameEntry(entryId, QStringLiteral("Villa 1"));
    cloud.setFault("PUT", "/memories/{documentId}", {.status = 503, .times = 1});
    open();
    ASSERT_TRUE(waitUntil([&] { return syncScreen() && syncScreen()->reportView()->isVisible(); }));
    // The sent count is 1: only the change that went is counted, not the one that failed.
    EXPECT_EQ(syncScreen()->reportView()->findChild<QLabel *>(QStringLiteral("syncReportSent"))->text(),
              QStringLiteral("Changes sent: 1"));
    // The report waits for this click before home shows.
    QTest::mouseClick(syncScreen()->reportView()->continueButton(), Qt::LeftButton);
    ASSERT_TRUE(settledOn({HomeRoute::name}));
    router.reset();

    // An error body with a 409 status and a message; the message shows in parentheses in the board
    // entry's reason.
    const QByteArray locked =
        QJsonDocument(QJsonObject{{"error", QJsonObject{{"status", 409}, {"message", "The record is locked"}}}})
            .toJson();
    for (const QSize size : {QSize(390, 696), QSize(1280, 800)}) {
        SCOPED_TRACE(size.width());
        const QString sizeName = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        renameMemory(memoryId, QStringLiteral("Garage at the back of the courtyard ") + sizeName);
        renameEntry(entryId, QStringLiteral("Villa gate ") + sizeName);
        // A 404 on the memory update and a locked 409 on the board entry, each for one answer
        // only.
        cloud.setFault("PUT", "/memories/{documentId}", {.status = 404, .times = 1});
        cloud.setFault("PUT", "/control-board-entries/{documentId}", {.status = 409, .body = locked, .times = 1});
        // Two notices written straight into the database: a deletion here over another device's
        // change, and a change dropped because the record was deleted elsewhere; their reason JSON
        // lists the changed fields.
        exec(QStringLiteral(
            "INSERT INTO sync_notice (kind, table_name, row_id, name, reason, account) VALUES "
            "('deleted_over_change', 'control_board_entry', 98, 'Shed door', "
            "'{\"changes\":[{\"field\":\"name\",\"value\":\"Shed door at the back of the courtyard\"}]}', "
            "'ada@example.com'), ('change_dropped', 'memory', 99, 'Garage at the old house', "
            "'{\"changes\":[{\"field\":\"name\",\"value\":\"Garage at the old house\"},{\"field\":"
            "\"address\",\"value\":\"Via Qui 1\"}]}', 'ada@example.com')"));
        SyncReportView *report = reportAt(size);
        ASSERT_TRUE(report);
        const auto summary = [report] { return summaryLines(report); };
        // Five lines: the kept change with the name the cloud still has, the update the cloud did
        // not find, then one line per inserted notice with its listed fields.
        EXPECT_EQ(summary(),
                  (QStringList{"1 change was kept on this machine, not on the cloud",
                               "Villa gate " + sizeName + ": the cloud still has the name “Villa 1”",
                               "1 change could not be sent; it will be tried again: the cloud answered “Forced "
                               "failure” to the change, though it still holds the record",
                               "Shed door: deleted here; it had been changed on another device: the name “Shed door "
                               "at the back of the courtyard”",
                               "Garage at the old house: deleted elsewhere; your change was dropped: the name “Garage "
                               "at the old house”, the address “Via Qui 1”"}));
        // Two rows, one for each record whose change failed.
        EXPECT_EQ(report->records()->count(), 2);
        picture(QStringLiteral("sync_screen_kept_here_en_") + sizeName);
        inItalian(report);
        EXPECT_EQ(summary(),
                  (QStringList{"1 modifica è stata tenuta su questo computer, non sul cloud",
                               "Villa gate " + sizeName + ": il cloud ha ancora il nome “Villa 1”",
                               "1 modifica non è stata inviata; verrà riprovata: il cloud ha risposto “Forced failure” "
                               "alla modifica, ma l'elemento è ancora sul cloud",
                               "Shed door: eliminato qui; era stato cambiato su un altro dispositivo: il nome “Shed "
                               "door at the back of the courtyard”",
                               "Garage at the old house: eliminato altrove; la tua modifica è stata scartata: il nome "
                               "“Garage at the old house”, l’indirizzo “Via Qui 1”"}));
        // The first row's reason in Italian ends with the message from the locked body.
        EXPECT_EQ(report->records()->item(0)->text().section(u'\n', 1),
                  QStringLiteral("la modifica è in conflitto con l'elemento sul cloud (The record is locked)"));
        picture(QStringLiteral("sync_screen_kept_here_it_") + sizeName);
        // Back to English and on to home for the next size.
        ASSERT_NO_FATAL_FAILURE(continueHome(report));
    }
}

// A change whose record the cloud does not list now, a deletion the cloud
// refused and gave up, and a record that failed, named by its name: their
// lines in English and Italian, on the smallest window and a wide one.
TEST_F(SyncScreenTest, AbsentRecordsRefusedDeletionsAndFailedRecordsShowInEnglishAndItalian)
{
    qint64 memoryId = 0;
    qint64 entryId = 0;
    // Uploads a memory and a board entry and keeps both ids.
    ASSERT_NO_FATAL_FAILURE(uploadSaved(memoryId, &entryId));
    // Not known to the replica that answers these runs.
    cloud.state().memories.clear();
    // A remote with an unknown type is added to the cloud's list, so the run cannot take it in.
    cloud.state().remotes.append(changed(test::remote(QStringLiteral("r-bad"), QStringLiteral("900"), {}),
                                         {{"type", "weird"}, {"name", "Gate of the back courtyard"}}));
    // A 403 body whose message the report is expected to leave out of the board row's reason.
    const QByteArray notYours =
        QJsonDocument(QJsonObject{{"error", QJsonObject{{"status", 403}, {"message", "Not yours to delete"}}}})
            .toJson();
    for (const QSize size : {QSize(390, 696), QSize(1280, 800)}) {
        SCOPED_TRACE(size.width());
        const QString sizeName = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        renameMemory(memoryId, QStringLiteral("Garage at the back of the courtyard ") + sizeName);
        // Removes the board entry locally; the 403 on its update below makes the cloud refuse the
        // deletion.
        runTask(serviceLocator().get<ControlBoardEntryService>().remove(entryId));
        // The bad remote is listed again.
        exec(QStringLiteral("UPDATE sync_status SET last_sync_local = NULL WHERE entity = 'remotes'"));
        cloud.setFault("PUT", "/control-board-entries/{documentId}", {.status = 403, .body = notYours, .times = 1});
        SyncReportView *report = reportAt(size);
        ASSERT_TRUE(report);
        const auto summary = [report] { return summaryLines(report); };
        // Three lines: the refused deletion undone here, the change whose record the cloud does
        // not list, and the record that failed.
        EXPECT_EQ(summary(),
                  (QStringList{"1 deletion was refused by the cloud and undone here; the record shows again as the "
                               "cloud holds it",
                               "1 change could not be sent; it will be tried again: the cloud does not list the "
                               "record now; it is hidden here, your change kept, only if it is still missing 30 "
                               "minutes or more later",
                               "1 record could not be synchronised; it will be tried again"}));
        // Takes only the first line of each row, the kind and name, so the order of all rows can
        // be compared at once.
        QStringList records;
        for (int i = 0; i < report->records()->count(); ++i)
            records << report->records()->item(i)->text().section(u'\n', 0, 0);
        // The board row shows its cloud name again, as the undone deletion brought it back.
        EXPECT_EQ(records,
                  (QStringList{"Board · Villa gate", "Memory · Garage at the back of the courtyard " + sizeName,
                               "Remote · Gate of the back courtyard"}));
        picture(QStringLiteral("sync_screen_absent_en_") + sizeName);
        inItalian(report);
        EXPECT_EQ(summary().value(0),
                  QStringLiteral("1 eliminazione è stata rifiutata dal cloud e annullata qui; l'elemento è di nuovo "
                                 "visibile come lo ha il cloud"));
        // The 403 reason in Italian, with no cloud message after it.
        EXPECT_EQ(report->records()->item(0)->text().section(u'\n', 1),
                  QStringLiteral("questo account non può fare la modifica"));
        picture(QStringLiteral("sync_screen_absent_it_") + sizeName);
        ASSERT_NO_FATAL_FAILURE(continueHome(report));
    }
}

// A memory and a board entry renamed here that the cloud no longer holds, as
// runs half an hour apart on both clocks show: hidden here, told with the
// renames kept; then the cloud holds them again: shown again, told with the
// renames, which go up. In English and Italian, on the smallest window and a
// wide one.
TEST_F(SyncScreenTest, RecordsNoLongerOnTheCloudAndBackAgainShowInEnglishAndItalian)
{
    // Signed in with the default, unlike SetUp.
    signIn();
    // Every memory type gets the cloud document id t1, so memories saved below can refer to it.
    exec(QStringLiteral("UPDATE memory_type SET server_document_id = 't1'"));
    // Turned on for this test and off again at its end.
    cloud.state().dated = true;
    for (const QSize size : {QSize(390, 696), QSize(1280, 800)}) {
        SCOPED_TRACE(size.width());
        const QString sizeName = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        // Both clocks start level for each size: clockAhead empty and the cloud's offset zero.
        clockAhead = {};
        cloud.state().dateAheadBy = 0;
        // Starts each size from no memories and no board entries here.
        clearMemoriesAndEntries();
        const qint64 memoryId = saveMemory(QStringLiteral("Garage at the back of the courtyard"), {"300"});
        const qint64 entryId = saveEntry(QStringLiteral("Villa gate"));
        // The first run uploads both records.
        runTask(sync->syncAll());
        const QString memoryName = QStringLiteral("Garage at the back of the courtyard ") + sizeName;
        const QString entryName = QStringLiteral("Villa gate ") + sizeName;
        renameMemory(memoryId, memoryName);
        renameEntry(entryId, entryName);
        // std::exchange leaves the cloud's lists empty and keeps what they held, to put back
        // later.
        const QList<QJsonObject> memories = std::exchange(cloud.state().memories, {});
        const QList<QJsonObject> entries = std::exchange(cloud.state().controlBoardEntries, {});
        // A run at once, on level clocks: the records are missing but not yet hidden, as a record
        // is only hidden once it is still missing 30 minutes or more later.
        runTask(sync->syncAll());

        // Both clocks 30 minutes ahead (30 * 60 seconds for the cloud), so the next run finds the
        // records missing for long enough and hides them.
        clockAhead = std::chrono::minutes(30);
        cloud.state().dateAheadBy = 30 * 60;
        SyncReportView *gone = reportAt(size);
        ASSERT_TRUE(gone);
        // The title says some changes are only here.
        EXPECT_EQ(gone->findChild<QLabel *>(QStringLiteral("syncReportTitle"))->text(),
                  QStringLiteral("Synchronisation finished; some changes are only here"));
        EXPECT_EQ(summaryLines(gone),
                  (QStringList{memoryName + ": no longer on the cloud; hidden here with your change kept (the name “" +
                                   memoryName + "”); it shows again if the cloud holds it again",
                               entryName + ": no longer on the cloud; hidden here with your change kept (the name “" +
                                   entryName + "”); it shows again if the cloud holds it again"}));
        picture(QStringLiteral("sync_screen_gone_from_cloud_en_") + sizeName);
        inItalian(gone);
        EXPECT_EQ(summaryLines(gone).value(0),
                  memoryName + ": non è più sul cloud; è nascosto qui con la tua modifica conservata (il nome “" +
                      memoryName + "”) e ricompare se il cloud lo ha di nuovo");
        picture(QStringLiteral("sync_screen_gone_from_cloud_it_") + sizeName);
        ASSERT_NO_FATAL_FAILURE(continueHome(gone));

        // The cloud holds the records again, and both clocks move to 40 minutes.
        cloud.state().memories = memories;
        cloud.state().controlBoardEntries = entries;
        clockAhead = std::chrono::minutes(40);
        cloud.state().dateAheadBy = 40 * 60;
        SyncReportView *back = reportAt(size);
        ASSERT_TRUE(back);
        // Both renames go up when the records come back, so the sent count is 2.
        EXPECT_EQ(back->findChild<QLabel *>(QStringLiteral("syncReportSent"))->text(),
                  QStringLiteral("Changes sent: 2"));
        EXPECT_EQ(summaryLines(back),
                  (QStringList{memoryName +
                                   ": on the cloud again; it shows here again with your change kept (the "
                                   "name “" +
                                   memoryName + "”)",
                               entryName +
                                   ": on the cloud again; it shows here again with your change kept (the name "
                                   "“" +
                                   entryName + "”)"}));
        picture(QStringLiteral("sync_screen_back_on_cloud_en_") + sizeName);
        inItalian(back);
        EXPECT_EQ(summaryLines(back).value(0), memoryName +
                                                   ": è di nuovo sul cloud; ricompare qui con la tua modifica "
                                                   "conservata (il nome “" +
                                                   memoryName + "”)");
        picture(QStringLiteral("sync_screen_back_on_cloud_it_") + sizeName);
        ASSERT_NO_FATAL_FAILURE(continueHome(back));
        // The cloud now holds the local names.
        EXPECT_EQ(cloud.state().memories.value(0)["name"].toString(), memoryName);
        EXPECT_EQ(cloud.state().controlBoardEntries.value(0)["name"].toString(), entryName);
    }
    // Both settings back to their defaults, so later tests see undated answers.
    cloud.state().dated = false;
    cloud.state().dateAheadBy = 0;
}

// A web page that says "not found" where the cloud service should answer
// names the address that answered and the settings file, not "Something went
// wrong".
TEST_F(SyncScreenTest, APageNotFoundInTheCloudsPlaceNamesTheAddressAndTheSettingsFile)
{
    // A 404 whose body is an HTML page instead of a JSON error.
    cloud.setFault("GET", "/memory-types",
                   {.status = 404,
                    .body = "<html><head><title>404 Not Found</title></head><body><h1>Not Found</h1><hr>nginx</body>"
                            "</html>"});
    for (const QSize size : {QSize(390, 696), QSize(1280, 800)}) {
        SCOPED_TRACE(size.width());
        const QString sizeName = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        const QString message = failureShownAt(size, QStringLiteral("sync_screen_page_not_found_en"));
        // The message names the full address that answered, the BASE_URL setting and the .env
        // file, and is not the generic text.
        EXPECT_TRUE(message.contains(cloud.baseUrl() + QStringLiteral("/memory-types"))) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("BASE_URL"))) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral(".env"))) << message.toStdString();
        EXPECT_FALSE(message.contains(QStringLiteral("Something went wrong"))) << message.toStdString();
        // The Italian picture only; the message itself is checked in English.
        inItalian(syncScreen());
        picture(QStringLiteral("sync_screen_page_not_found_it_") + sizeName);
        // English again before the next size.
        Translations::instance().setTable(QStringLiteral("en"), test::bundledTable(QStringLiteral("en")));
    }
}

// A remote changed here and on another device, each way a run tells of it:
// its buttons changed on both, deleted from the memory here, deleted there.
TEST_F(SyncScreenTest, RemotesChangedHereAndOnAnotherDeviceShowInEnglishAndItalian)
{
    signIn();
    exec(QStringLiteral("UPDATE memory_type SET server_document_id = 't1'"));
    // Builds a list of buttons from (order, channel) pairs; {{1, 3}} gives one button of order 1
    // on channel 3.
    const auto buttons = [](const QList<std::pair<int, int>> &pairs) {
        QList<RemoteButton> list;
        for (const auto &[order, channel] : pairs) {
            RemoteButton b;
            b.order = order;
            b.channel = channel;
            list.append(b);
        }
        return list;
    };
    for (const QSize size : {QSize(390, 696), QSize(1280, 800)}) {
        SCOPED_TRACE(size.width());
        const QString sizeName = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        const QString name = QStringLiteral("Garage ") + sizeName;
        // A memory with remotes of codes 300, 400 and 500, uploaded by the run below.
        const qint64 id = saveMemory(name, {"300", "400", "500"});
        runTask(sync->syncAll());

        // Here: new buttons for 300 and 500, 400 deleted from the memory.
        Memory edited = runTask(memories().findOne(id));
        QList<Remote> kept;
        // Here: 400 is dropped from the memory, 300 gets one button on channel 3, 500 two buttons
        // on channels 4 and 1.
        for (Remote remote : *edited.remotes) {
            if (remote.code == u"400")
                continue;
            remote.remoteButtons = remote.code == u"300" ? buttons({{1, 3}}) : buttons({{1, 4}, {2, 1}});
            kept.append(remote);
        }
        edited.remotes = kept;
        runTask(memories().update(edited));
        // Another device: new buttons for 300 and 400, 500 deleted from the memory.
        for (QJsonObject &there : cloud.state().memories) {
            if (there["name"].toString() != name)
                continue;
            QJsonArray remotes;
            for (const QJsonValue &value : there["remotes"].toArray()) {
                QJsonObject remote = value.toObject();
                const QString code = remote["code"].toString();
                // There: 500 is dropped from the memory.
                if (code == u"500")
                    continue;
                // Each remaining remote gets one button, on channel 5 for 300 and channel 6 for
                // 400.
                remote["remoteButtons"] = QJsonArray{test::button("b" + code + sizeName, 1, code == u"300" ? 5 : 6)};
                remotes.append(remote);
            }
            there["remotes"] = remotes;
            // A later update time, so the cloud's version counts as changed on another device.
            there["updatedAt"] = test::isoAt(5);
        }

        SyncReportView *report = reportAt(size);
        ASSERT_TRUE(report);
        const auto summary = [report] { return summaryLines(report); };
        // Three lines: both sides changed 300's buttons and yours were kept, 400 was deleted here
        // over their change, and 500 was deleted there over yours.
        EXPECT_EQ(summary(),
                  (QStringList{name + QStringLiteral(": the buttons of “R 300” were changed on another device too: "
                                                     "kept yours (button 1 on channel 3), theirs were (button 1 on "
                                                     "channel 5)"),
                               name + QStringLiteral(": “R 400” was deleted from the memory here; it had been changed "
                                                     "on another device: button 1 on channel 6"),
                               name + QStringLiteral(": “R 500” was deleted from the memory on another device; your "
                                                     "change of its buttons (button 1 on channel 4, button 2 on "
                                                     "channel 1) was dropped")}));
        picture(QStringLiteral("sync_screen_report_remotes_en_") + sizeName);
        inItalian(report);
        EXPECT_EQ(summary().value(2),
                  name + QStringLiteral(": “R 500” è stato eliminato dalla memoria su un altro dispositivo; la tua "
                                        "modifica dei tasti (tasto 1 sul canale 4, tasto 2 sul canale 1) è stata "
                                        "scartata"));
        picture(QStringLiteral("sync_screen_report_remotes_it_") + sizeName);
        ASSERT_NO_FATAL_FAILURE(continueHome(report));
    }
}

// The lines of a report whose news came partly from a timed run: the changes
// it sent are counted, a refusal names what the cloud still has, and a value
// of this machine's that another device replaced is told with both; a report
// over changes kept here does not say that all went. In English and Italian,
// on the smallest window and a wide one.
TEST_F(SyncScreenTest, ReplacedValuesAndWhatTheCloudStillHasShowInEnglishAndItalian)
{
    for (const QSize size : {QSize(390, 696), QSize(1280, 800)}) {
        SCOPED_TRACE(size.width());
        const QString sizeName = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        // Four notices marked as peeked: a sent count of 2, a refusal with the values the cloud
        // still has, a local value another device replaced, and a remote whose buttons another
        // device replaced.
        exec(QStringLiteral(
            "INSERT INTO sync_notice (kind, table_name, row_id, name, reason, account, peeked) VALUES "
            "('sent', 'memory', 0, '', '2', 'ada@example.com', 1), "
            "('refused', 'control_board_entry', 95, 'Villa by the lake', "
            "'{\"refusal\":\"422: Name taken\",\"cloud\":[{\"field\":\"name\",\"value\":\"Villa gate\"},"
            "{\"field\":\"address\",\"value\":\"AA:BB\"}]}', 'ada@example.com', 1), "
            "('replaced', 'memory', 97, 'Garage by the gate', '{\"field\":\"name\",\"yours\":\"Garage at the "
            "back of the courtyard\",\"theirs\":\"Garage by the gate\"}', 'ada@example.com', 1), "
            "('remote_clash', 'memory', 96, 'Garage', '{\"clash\":\"replaced\",\"remote\":\"Car\",\"yours\":[[1,3]],"
            "\"theirs\":[[1,4],[2,1]]}', 'ada@example.com', 1)"));
        SyncReportView *report = reportAt(size);
        ASSERT_TRUE(report);
        const auto text = [report](const char *name) {
            return report->findChild<QLabel *>(QLatin1String(name))->text();
        };
        // The sent count shown matches the sent notice's reason of 2.
        EXPECT_EQ(text("syncReportSent"), QStringLiteral("Changes sent: 2"));
        // The refusal kept a change here, so the title says some changes are only here.
        EXPECT_EQ(text("syncReportTitle"), QStringLiteral("Synchronisation finished; some changes are only here"));
        // The sent notice gives no summary line; the others give one each after the count of
        // changes kept.
        EXPECT_EQ(summaryLines(report),
                  (QStringList{"1 change was kept on this machine, not on the cloud",
                               "Villa by the lake: the cloud still has the name “Villa gate”, the address “AA:BB”",
                               "Garage by the gate: the name was changed on another device after yours, to “Garage "
                               "by the gate”; yours was “Garage at the back of the courtyard”",
                               "Garage: the buttons of “Car” were changed on another device after yours, to (button 1 "
                               "on channel 4, button 2 on channel 1); yours were (button 1 on channel 3)"}));
        // Only the refusal gives a record row, its reason taken from the refusal's text.
        ASSERT_EQ(report->records()->count(), 1);
        EXPECT_EQ(report->records()->item(0)->text(),
                  QStringLiteral("Board · Villa by the lake\nthe cloud could not accept the values of the change "
                                 "(Name taken)"));
        picture(QStringLiteral("sync_screen_replaced_en_") + sizeName);
        inItalian(report);
        EXPECT_EQ(text("syncReportSent"), QStringLiteral("Modifiche inviate: 2"));
        EXPECT_EQ(text("syncReportTitle"),
                  QStringLiteral("Sincronizzazione terminata; alcune modifiche sono solo qui"));
        // mid(1) skips the count line, checking the notice lines in Italian.
        EXPECT_EQ(summaryLines(report).mid(1),
                  (QStringList{"Villa by the lake: il cloud ha ancora il nome “Villa gate”, l’indirizzo “AA:BB”",
                               "Garage by the gate: il nome è stato cambiato su un altro dispositivo dopo il tuo, in "
                               "“Garage by the gate”; il tuo era “Garage at the back of the courtyard”",
                               "Garage: i tasti di “Car” sono stati cambiati su un altro dispositivo dopo i tuoi, in "
                               "(tasto 1 sul canale 4, tasto 2 sul canale 1); i tuoi erano (tasto 1 sul canale 3)"}));
        picture(QStringLiteral("sync_screen_replaced_it_") + sizeName);
        // Back to English and on to home for the next size.
        ASSERT_NO_FATAL_FAILURE(continueHome(report));
    }

    // A report of nothing kept here says only that the run finished.
    exec(QStringLiteral("INSERT INTO sync_notice (kind, table_name, row_id, name, reason, account) VALUES "
                        "('replaced', 'memory', 97, 'Garage', '{\"field\":\"name\",\"yours\":\"Shed\",\"theirs\":"
                        "\"Garage\"}', 'ada@example.com')"));
    // A small-window report only, for the title check.
    SyncReportView *report = reportAt({390, 696});
    ASSERT_TRUE(report);
    // Nothing kept here, so the title only says the run finished.
    EXPECT_EQ(report->findChild<QLabel *>(QStringLiteral("syncReportTitle"))->text(),
              QStringLiteral("Synchronisation finished"));
    inItalian(report);
    EXPECT_EQ(report->findChild<QLabel *>(QStringLiteral("syncReportTitle"))->text(),
              QStringLiteral("Sincronizzazione terminata"));
    // Back to English and on to home.
    ASSERT_NO_FATAL_FAILURE(continueHome(report));
}

TEST_F(SyncScreenTest, WideWindowPictures)
{
    // A failing run on a tall wide window for its picture; the retry then succeeds and home is
    // pictured at the same size.
    cloud.setFault("GET", "/remotes", {.status = 500});
    open({780, 1392});
    ASSERT_TRUE(waitUntil([&] { return syncScreen() && syncScreen()->retryError()->isVisible(); }));
    picture(QStringLiteral("sync_screen_failed_780x1392"));
    cloud.clearFaults();
    QTest::mouseClick(syncScreen()->retryError()->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(settledOn({HomeRoute::name}));
    picture(QStringLiteral("home_screen_780x1392"));
}

TEST_F(SyncScreenTest, AFullDiskKeepsTheSyncScreenWithAMessageNamingTheFile)
{
    // A hundred remotes on the cloud, so the run has rows to write locally.
    for (int i = 0; i < 100; ++i)
        cloud.state().remotes.append(test::remote(QStringLiteral("r%1").arg(i), QString::number(1000 + i), {}));
    // No page more than the file has now.
    exec(QStringLiteral("PRAGMA max_page_count = %1").arg(sql(QStringLiteral("PRAGMA page_count"))));
    for (const QSize size : {QSize(390, 696), QSize(1280, 800)}) {
        SCOPED_TRACE(size.width());
        const QString message = failureShownAt(size, QStringLiteral("sync_screen_disk_full"));
        // The message names the database file and starts with the disk-full text.
        EXPECT_TRUE(message.contains(db().path())) << message.toStdString();
        EXPECT_TRUE(message.startsWith(QStringLiteral("The disk is full"))) << message.toStdString();
        // The failure keeps the sync screen; it does not lead on to home.
        EXPECT_EQ(router->stackRouteNames(), QStringList{SyncRoute::name}) << "not on to home";
    }
    // The cap is lifted again at the end of the test.
    exec(QStringLiteral("PRAGMA max_page_count = 1073741823"));
}

// SQLite opens a file it may not write for reading only: once the file may be
// written, Retry writes, without a restart.
TEST_F(SyncScreenTest, AFileReadOnlyAtStartTakesTheRunOnRetryOnceItMayBeWritten)
{
    // One remote on the cloud, so a successful run has a row to write.
    cloud.state().remotes.append(test::remote(QStringLiteral("r1"), QStringLiteral("1001"), {}));
    const QString file = db().path();
    // The next start finds the file read-only.
    sync.reset();
    serviceLocator().reset();
    // Makes the file read-only for as long as this object holds it or until release.
    test::ReadOnlyFile readOnly(file);
    // Where the test may write any file, a read-only file cannot be made, so the test is skipped.
    if (!readOnly.isReadOnly())
        GTEST_SKIP() << "this system lets the test write any file";
    // Registers the services again on the same file and the same cloud double.
    ASSERT_TRUE(registerAppServices({.databasePath = file, .cloudBaseUrl = cloud.baseUrl()}));
    sync = makeSync(nullptr);
    for (const QSize size : {QSize(390, 696), QSize(1280, 800)}) {
        SCOPED_TRACE(size.width());
        // The message names the file and says it is read-only.
        const QString message = failureShownAt(size, QStringLiteral("sync_screen_read_only"));
        EXPECT_TRUE(message.contains(file)) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("read-only"))) << message.toStdString();
    }

    // The file may be written again; the last size's router is still open on its failed run.
    readOnly.release();
    ASSERT_TRUE(syncScreen());
    // Retry on the same screen, with no new start of the services.
    QTest::mouseClick(syncScreen()->retryError()->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(settledOn({HomeRoute::name}));
    // The cloud's remote was written once the file could be written.
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM remote WHERE server_document_id = 'r1'")), 1);
}

} // namespace
} // namespace kelvora
