/*
 * Drives the firmware screens end to end in a real AppRouter window, over the simulated Bluetooth
 * board, relay and cloud double from FirmwareTest, and checks routing, the sharing of one
 * orchestrator per visit, the busy and back rules, failures, notifications and saved pictures.
 * Each test seeds the cloud, the downloaded files and the board name first, then calls open or
 * openAt, which builds a fresh router with the firmware screens bound and records every pushed
 * route name. Screens are then driven by pressing file-system tiles, answering dialogs and waiting
 * for a route to settle. TearDown destroys the router before restoring the language table, so no
 * screen outlives the texts it reads.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QSet>
#include <QTest>

#include "app/routing/firmware_screens.h"
#include "app/routing/route_screens.h"
#include "core/config/build_variant.h"
#include "core/extensions/string_extensions.h"
#include "core/localization/translations.h"
#include "core/localization/translations_loader.h"
#include "core/presentation/widgets/action_list.h"
#include "core/presentation/widgets/base_heading.h"
#include "core/presentation/widgets/base_secondary_app_bar.h"
#include "core/presentation/widgets/breadcrumb.h"
#include "core/presentation/widgets/confirm_dialog.h"
#include "core/presentation/widgets/custom_action_button.h"
#include "core/presentation/widgets/custom_back_button.h"
#include "core/presentation/widgets/custom_circular_progress_indicator.h"
#include "core/presentation/widgets/custom_elevated_button.h"
#include "core/presentation/widgets/custom_primary_button.h"
#include "core/presentation/widgets/retry_error.h"
#include "core/routing/app_router.h"
#include "features/firmware/presentation/firmware_routes.h"
#include "features/firmware/presentation/screens/firmware_detail_screen.h"
#include "features/firmware/presentation/screens/firmware_list_screen.h"
#include "features/firmware/presentation/screens/firmware_operation_screen.h"
#include "features/firmware/presentation/screens/firmware_sub_list_screen.h"
#include "features/firmware/presentation/screens/firmware_upload_screen.h"
#include "features/firmware/presentation/widgets/downloaded_chip.h"
#include "features/firmware/presentation/widgets/file_system_list.h"
#include "features/firmware/presentation/widgets/lumivane_firmware_status_card.h"
#include "firmware_fixture.h"
#include "support/pictures.h"
#include "support/screen_support.h"
#include "support/uncaught_errors.h"

namespace kelvora {
namespace {

using test::waitUntil;
using namespace std::chrono_literals;

// Pads a name with NUL bytes to the 16-byte field the board's name is held in: "FW_V1" (5 bytes)
// gets 11 zeros, "GATE_CONTROLLER_" (16 bytes) gets none. Callers keep names at 16 bytes or fewer,
// since the fill count is 16 minus the name's size.
QByteArray nameField(const char *name)
{
    QByteArray field(name);
    return field + QByteArray(16 - field.size(), '\0');
}

// The firmware screens as the application binds them, behind a router
// without guards, with the shipped English texts, over the simulated boards
// and the cloud double.
class FirmwareScreensTest : public test::FirmwareTest {
protected:
    // The language and table in force before the test are saved so TearDown can put them back
    // after this test or a later loop switches languages.
    void SetUp() override
    {
        FirmwareTest::SetUp();
        Translations &translations = Translations::instance();
        previousLanguage = translations.languageCode();
        previousTable = translations.table();
        translations.setTable(QStringLiteral("en"), TranslationsLoader::loadAsset(
                                                        TranslationsLoader::bundledAssetPath(), QStringLiteral("en")));
    }

    // The router goes first, so its screens and their pending work end while the fixture's boards
    // and cloud still exist and the English table is still set.
    void TearDown() override
    {
        router.reset();
        Translations::instance().setTable(previousLanguage, previousTable);
        FirmwareTest::TearDown();
    }

    // Home sits under the list so popping the list has a screen to land on. A Bluetooth visit uses
    // the simulated board's id and any other type uses kGateway. Passing settle as false lets a
    // test act while the list is still loading its level.
    void open(ConnectionType type = ConnectionType::bluetooth, bool settle = true)
    {
        openAt({HomeRoute(), FirmwareListRoute(type, type == ConnectionType::bluetooth ? ble->deviceId() : kGateway)});
        if (settle) {
            // list() is null while the current screen is of another type, so this also waits for
            // the list to become current.
            ASSERT_TRUE(waitUntil([this] { return list() && list()->fileSystemList(); }));
        }
    }

    // Each call builds a new router; assigning it to the member destroys the previous router and
    // its screens, which is how tests that call open twice start over.
    void openAt(QList<PageRouteInfo> stack)
    {
        // The smallest window, the same size pictures returns to after its wide capture.
        const QSize size(390, 696);
        AppRouter::Options options = test::routerOptions();
        options.screens = boundScreens();
        // The services factory runs when the screens need services; its notifier is swapped for
        // the recording one so tests can read what was shown even after a visit has ended.
        bindFirmwareScreens(options.screens, [this] {
            BoardScreenServices s = services();
            s.notifier = notifications;
            return s;
        });
        // Without animations a push settles without waiting for a transition.
        options.animated = false;
        router = std::make_unique<AppRouter>(options);
        // Cleared per router, so indices taken into pushed count only this router's pushes.
        pushed.clear();
        // Using the router as the context ends the connection when the router is destroyed, before
        // pushed could be reached from a dead fixture.
        QObject::connect(router.get(), &AppRouter::didPush, router.get(),
                         [this](const QString &name) { pushed.append(name); });
        router->view()->resize(size);
        router->view()->show();
        // The window must be exposed before the stack is built, so clicks and grabs reach a mapped
        // window.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(router->view()));
        // The last route of the stack becomes the current screen.
        router->replaceAll(std::move(stack));
    }

    // Both checks are needed: the route name can already match while a transition is still
    // running.
    bool settledOn(const QString &route) const
    {
        return waitUntil([&] { return router->isIdle() && router->currentRouteName() == route; });
    }
    FirmwareBrowserScreen *browser() const { return qobject_cast<FirmwareBrowserScreen *>(router->currentScreen()); }
    FirmwareListScreen *list() const { return qobject_cast<FirmwareListScreen *>(router->currentScreen()); }
    FirmwareBoard board() const { return {ConnectionType::bluetooth, ble->deviceId()}; }
    // Searches the whole view rather than the current screen, so the visit's orchestrator is found
    // while a detail or upload sits on top of the list; it is null once no list screen exists.
    FirmwareOrchestratorBloc *bloc() const
    {
        auto *root = router->view()->findChild<FirmwareListScreen *>();
        return root ? root->orchestrator() : nullptr;
    }
    // Tiles are named "fileSystemEntry_" plus the entry's path from the root, as
    // "boards/GATE_V2.hex". A failed ASSERT here ends only this helper, so the caller carries on.
    void press(const QString &path)
    {
        FirmwareBrowserScreen *screen = browser();
        ASSERT_TRUE(screen && screen->fileSystemList());
        auto *tile = screen->fileSystemList()->findChild<ActionListTile *>(QStringLiteral("fileSystemEntry_") + path);
        ASSERT_TRUE(tile) << path.toStdString();
        QTest::mouseClick(tile, Qt::LeftButton);
    }
    // Counts every GET /firmware the cloud double received; tests compare against a count taken
    // earlier to learn whether a screen listed its level again.
    qsizetype listings() const { return cloud.requestsTo("GET", QStringLiteral("/firmware")).size(); }

    // The screen at the smallest window and at a wide one.
    void pictures(const QString &name)
    {
        // Each size is settled before the grab so the picture shows the laid-out screen; the names
        // end in the size, as firmware_list_390x696.png.
        for (const QSize size : {QSize(390, 696), QSize(1280, 800)}) {
            router->view()->resize(size);
            ASSERT_TRUE(test::settleForPicture(router->view()));
            ASSERT_TRUE(
                test::savePicture(router->view()->grab(),
                                  screenshotDir() + u'/' +
                                      QStringLiteral("%1_%2x%3.png").arg(name).arg(size.width()).arg(size.height())));
        }
        // Restores the small window so clicks after a picture hit the same layout as before it.
        router->view()->resize(390, 696);
        ASSERT_TRUE(test::settleForPicture(router->view()));
    }
    // Waits for the dialog to exist, since it may appear only after the operation behind it ends,
    // then presses its confirm button.
    void answerDialog()
    {
        ConfirmDialog *dialog = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (dialog = router->view()->findChild<ConfirmDialog *>()) != nullptr; }));
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    }

    std::unique_ptr<AppRouter> router;
    // Shared, so the services handed to the screens hold the same recorder the tests read.
    std::shared_ptr<test::RecordingNotifier> notifications = std::make_shared<test::RecordingNotifier>();
    QStringList pushed;
    QString previousLanguage;
    QJsonObject previousTable;
};

// Walks one file from a cloud folder through download, upload, detail and start, then back to the
// folder, saving a picture at each stop.
TEST_F(FirmwareScreensTest, AFileGoesFromTheCloudThroughDownloadAndUploadToTheStartedBoard)
{
    // The board starts on GATE_V1, so GATE_V2 is neither installed nor downloaded and the press
    // must download it first.
    bleFirmware->setName(nameField("GATE_V1"));
    cloud.state().firmware.insert(QStringLiteral("boards/GATE_V2.hex"), imageText(40));
    cloud.state().firmware.insert(QStringLiteral("boards/barrier/BAR_V1.hex"), imageText(4));
    // A 2 ms round trip slows the board enough for the upload's progress to be seen mid-way.
    ble->board->setRoundTrip(2ms);
    open();
    EXPECT_TRUE(list()->statusCard()->isAvailable());
    pictures(QStringLiteral("firmware_list"));

    press(QStringLiteral("boards"));
    ASSERT_TRUE(settledOn(FirmwareSubListRoute::name));
    ASSERT_TRUE(waitUntil([this] { return browser()->fileSystemList() != nullptr; }));
    EXPECT_EQ(browser()->findChild<Breadcrumb *>()->items(), (QStringList{"Firmware", "boards"}));
    pictures(QStringLiteral("firmware_sub_list"));

    // Taken before the press, so the count after returning shows exactly one new listing.
    const qsizetype before = listings();
    press(QStringLiteral("boards/GATE_V2.hex"));
    // The download leads to the upload, which uploads at once.
    ASSERT_TRUE(settledOn(FirmwareUploadRoute::name));
    // Only the tail from the download on is compared: the download was followed by the upload and
    // nothing else.
    EXPECT_EQ(pushed.mid(pushed.indexOf(FirmwareDownloadRoute::name)),
              (QStringList{FirmwareDownloadRoute::name, FirmwareUploadRoute::name}));
    auto *upload = qobject_cast<FirmwareUploadScreen *>(router->currentScreen());
    // Waiting for 20 percent keeps the picture on a partly run upload.
    ASSERT_TRUE(waitUntil([&] { return upload->orchestrator()->state().uploadProgress >= 20; }));
    EXPECT_TRUE(upload->isBusy());
    pictures(QStringLiteral("firmware_upload"));

    ASSERT_TRUE(settledOn(FirmwareDetailRoute::name));
    auto *detail = qobject_cast<FirmwareDetailScreen *>(router->currentScreen());
    EXPECT_EQ(detail->firmware(), QStringLiteral("GATE_V2"));
    EXPECT_EQ(bleFirmware->name(), QStringLiteral("GATE_V2"));
    pictures(QStringLiteral("firmware_detail"));

    QTest::mouseClick(detail->updateButton(), Qt::LeftButton);
    ASSERT_TRUE(settledOn(FirmwareUpdateRoute::name));
    ASSERT_TRUE(waitUntil([this] { return router->view()->findChild<ConfirmDialog *>() != nullptr; }));
    // The started board now runs the 40-line image that was uploaded.
    EXPECT_EQ(bleFirmware->content().running, test::hexImage(40));
    pictures(QStringLiteral("firmware_update_success"));
    answerDialog();
    ASSERT_TRUE(settledOn(FirmwareDetailRoute::name));

    // Back on the folder list, the level and the board's name are read again.
    router->pop();
    ASSERT_TRUE(settledOn(FirmwareSubListRoute::name));
    // The upload changed the board, so the folder is listed once more on return and the board's
    // name is read again.
    ASSERT_TRUE(waitUntil([&] { return listings() == before + 1; }));
    ASSERT_TRUE(waitUntil([this] { return bloc()->state().firmwareName == QStringLiteral("GATE_V2"); }));
    ASSERT_TRUE(waitUntil([this] { return browser()->fileSystemList() && browser()->fileSystemList()->list(); }));
    EXPECT_TRUE(browser()->fileSystemList()->findChild<DownloadedChip *>());
    // With the new listing in, no refresh remains pending.
    EXPECT_FALSE(browser()->refreshPending());
}

// One press per case; route is the first route pushed, and refresh is whether the root list is
// left marked to refresh on return.
TEST_F(FirmwareScreensTest, AnEntryPressOpensTheScreenItsKindAndTheBoardCallFor)
{
    struct Case {
        const char *what;
        QByteArray boardName;
        QStringList downloadedFiles; // besides the cloud's
        QString pressed;
        QString route;
        bool refresh;
    };
    // The board's 16-byte name matches a file only when it equals that file's name without .hex,
    // or its first 16 characters when exactly one file shares them; "FW_V10" against "FW_V1.hex"
    // and two "GATE_CONTROLLER_" files both fall to an upload.
    const Case cases[] = {
        {"a folder", nameField("X"), {}, "boards", FirmwareSubListRoute::name, false},
        {"a file not downloaded", nameField("X"), {}, "cloud.hex", FirmwareDownloadRoute::name, true},
        {"the installed file", nameField("FW_V1"), {"FW_V1.hex"}, "FW_V1.hex", FirmwareDetailRoute::name, false},
        {"installed, cut to the board's 16 characters",
         nameField("GATE_CONTROLLER_"),
         {"GATE_CONTROLLER_V2.3.1.hex"},
         "GATE_CONTROLLER_V2.3.1.hex",
         FirmwareDetailRoute::name,
         false},
        {"a name the board's merely contains",
         nameField("FW_V10"),
         {"FW_V1.hex"},
         "FW_V1.hex",
         FirmwareUploadRoute::name,
         true},
        {"two files the board cannot tell apart",
         nameField("GATE_CONTROLLER_"),
         {"GATE_CONTROLLER_V2.3.1.hex", "GATE_CONTROLLER_V2.4.0.hex"},
         "GATE_CONTROLLER_V2.3.1.hex",
         FirmwareUploadRoute::name,
         true},
        {"a board without firmware", QByteArray(16, '\0'), {"FW_V1.hex"}, "FW_V1.hex", FirmwareUploadRoute::name, true},
    };
    cloud.state().firmware.insert(QStringLiteral("cloud.hex"), imageText(3));
    cloud.state().firmware.insert(QStringLiteral("boards/a.hex"), imageText(3));
    // The screens are opened, not run to their end.
    cloud.setFault("GET", QStringLiteral("/firmware/download"), {.delay = 300ms});
    // Downloaded files stay for later cases, so each one is written only once.
    QSet<QString> here;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString &file : c.downloadedFiles) {
            if (!here.contains(file))
                downloaded(file, imageText(3));
            here.insert(file);
        }
        // The name is set before open, so the list reads it on opening.
        bleFirmware->setName(c.boardName);
        // A 0 ms round trip lets the list read the name at once; the 300 ms set after keeps the
        // pressed screen's board work from finishing before the router is dropped.
        ble->board->setRoundTrip(0ms);
        open();
        ble->board->setRoundTrip(300ms);
        const qsizetype before = pushed.size();
        press(c.pressed);
        // The first route pushed after this press is the one the entry chose.
        ASSERT_TRUE(waitUntil([&] { return pushed.size() > before; }));
        EXPECT_EQ(pushed.at(before), c.route);
        auto *root = router->view()->findChild<FirmwareListScreen *>();
        EXPECT_EQ(root->refreshPending(), c.refresh);
        // Dropping the router closes every screen; the next case waits up to 10 s for the board to
        // be free and disconnected so it starts from a clean board.
        router.reset();
        ASSERT_TRUE(waitUntil([this] { return !ble->board->isBusy() && !ble->board->isConnected(); }, 10s));
    }
}

// The relay at kGateway is opened with no name set on it, so its card is grey and the level is
// empty.
TEST_F(FirmwareScreensTest, AnEmptyLevelShowsTheNoItemsTextUnderTheGreyCardOfABoardWithoutFirmware)
{
    open(ConnectionType::internet);
    LumivaneFirmwareStatusCard *card = list()->statusCard();
    EXPECT_FALSE(card->isAvailable());
    EXPECT_TRUE(card->list()->isDotted());
    auto *empty = list()->fileSystemList()->findChild<QLabel *>(QStringLiteral("fileSystemEmpty"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->text(), kelvora::tr(QStringLiteral("miscellaneous.lists.no_items_found")));
    // The grey card leads nowhere.
    QTest::mouseClick(card->list()->tiles().first(), Qt::LeftButton);
    // Nothing must be pushed: the route stays on the list for 20 ms after the click.
    EXPECT_TRUE(test::holdsFor(std::chrono::milliseconds(20),
                               [&] { return router->currentRouteName() == FirmwareListRoute::name; }));
    pictures(QStringLiteral("firmware_list_empty"));
}

TEST_F(FirmwareScreensTest, BackIsRefusedWhileTheUploadRunsAndItsFailureOffersARetry)
{
    downloaded(QStringLiteral("FW_V2.hex"), imageText(30));
    // Seven queued record answers, the last differing from the six before it, steer this upload
    // into the failure asserted below.
    bleFirmware->queueRecordAnswers({QByteArray(1, '\0'), QByteArray(1, '\0'), QByteArray(1, '\0'), QByteArray(1, '\0'),
                                     QByteArray(1, '\0'), QByteArray(1, '\0'), QByteArray(1, '\1')});
    open();
    // Counted before the upload so the return to the list can be shown to list exactly once more.
    const qsizetype before = listings();
    ble->board->setRoundTrip(10ms);
    press(QStringLiteral("FW_V2.hex"));
    ASSERT_TRUE(settledOn(FirmwareUploadRoute::name));
    auto *upload = qobject_cast<FirmwareUploadScreen *>(router->currentScreen());
    ASSERT_TRUE(waitUntil([&] { return upload->orchestrator()->state().uploadProgress > 0; }));
    // Escape, requestBack and the disabled back button all leave the route on the running upload.
    QTest::keyClick(upload, Qt::Key_Escape);
    EXPECT_FALSE(upload->requestBack());
    EXPECT_FALSE(upload->appBar()->backButton()->isEnabled());
    EXPECT_EQ(router->currentRouteName(), FirmwareUploadRoute::name);

    ASSERT_TRUE(waitUntil([&] { return upload->isShowingFailure(); }));
    // Once failed, the screen is no longer busy and offers a retry with the Bluetooth failure
    // text.
    EXPECT_FALSE(upload->isBusy());
    EXPECT_EQ(upload->retryError()->message(), kelvora::tr(QStringLiteral("failures.bluetooth_operation")));
    pictures(QStringLiteral("firmware_upload_failed"));

    // The retry runs the upload again, this time to the detail.
    QTest::mouseClick(upload->retryError()->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(settledOn(FirmwareDetailRoute::name));
    router->pop();
    ASSERT_TRUE(settledOn(FirmwareListRoute::name));
    ASSERT_TRUE(waitUntil([&] { return listings() == before + 1; }));
}

// Opening the installed file changes nothing on the board, so returning must neither list the
// level nor read the name.
TEST_F(FirmwareScreensTest, ComingBackFromTheDetailOfTheInstalledFileFetchesNothing)
{
    bleFirmware->setName(nameField("FW_V1"));
    downloaded(QStringLiteral("FW_V1.hex"), imageText(3));
    open();
    const qsizetype before = listings();
    // Counts the name reads in the board's journal so far, to compare after the return.
    const int reads = ble->board->journalText().count(QStringLiteral("read fwName"));
    press(QStringLiteral("FW_V1.hex"));
    ASSERT_TRUE(settledOn(FirmwareDetailRoute::name));
    router->pop();
    ASSERT_TRUE(settledOn(FirmwareListRoute::name));
    EXPECT_TRUE(test::holdsFor(std::chrono::milliseconds(50), [&] { return listings() == before; }));
    EXPECT_EQ(ble->board->journalText().count(QStringLiteral("read fwName")), reads);
}

// After one upload the orchestrator's status stays success; a new upload screen must not take that
// status as its own and leave at once.
TEST_F(FirmwareScreensTest, AnUploadScreenOpenedAfterAnEarlierSuccessWaitsForItsOwnUpload)
{
    downloaded(QStringLiteral("FW_V2.hex"), imageText(10));
    open();
    press(QStringLiteral("FW_V2.hex"));
    ASSERT_TRUE(settledOn(FirmwareDetailRoute::name));
    ASSERT_EQ(bloc()->state().firmwareUploadStatus, FirmwareUploadStatus::success);

    ble->board->setRoundTrip(20ms);
    // Cleared so the new upload's first block is plain to see.
    bleFirmware->content().loaded.clear();
    router->push(FirmwareUploadRoute(
        board(), FileSystemEntry{std::nullopt, QStringLiteral("FW_V2.hex"), FileSystemEntryType::file}));
    ASSERT_TRUE(settledOn(FirmwareUploadRoute::name));
    // This upload's first block proves the screen did not take the earlier success for its own.
    EXPECT_TRUE(waitUntil([&] {
        // Stops at whichever comes first, a new block or the screen leaving, so the next line can
        // tell which it was.
        return !bleFirmware->content().loaded.isEmpty() || router->currentRouteName() != FirmwareUploadRoute::name;
    }));
    EXPECT_EQ(router->currentRouteName(), FirmwareUploadRoute::name) << "the earlier success is not this screen's";
    ASSERT_TRUE(settledOn(FirmwareDetailRoute::name));
    // The whole 10-line image was sent again.
    EXPECT_EQ(bleFirmware->content().loaded.size(), 10);
}

// The status card's tile leads to the detail of the board's installed FW_OLD; starting it fails.
TEST_F(FirmwareScreensTest, AFailedStartIsToldInItsDialogAndLeadsBackToTheDetail)
{
    bleFirmware->setName(nameField("FW_OLD"));
    open();
    QTest::mouseClick(list()->statusCard()->list()->tiles().first(), Qt::LeftButton);
    ASSERT_TRUE(settledOn(FirmwareDetailRoute::name));
    QTest::mouseClick(qobject_cast<FirmwareDetailScreen *>(router->currentScreen())->updateButton(), Qt::LeftButton);
    ConfirmDialog *dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = router->view()->findChild<ConfirmDialog *>()) != nullptr; }));
    EXPECT_EQ(bloc()->state().firmwareUpdateStatus, FirmwareUpdateStatus::failure);
    // The failure dialog has only a confirm button.
    EXPECT_EQ(dialog->cancelButton(), nullptr);
    pictures(QStringLiteral("firmware_update_failed"));
    answerDialog();
    ASSERT_TRUE(settledOn(FirmwareDetailRoute::name));
}

// After the start and its dialog the detail tells what the board now runs and
// offers no second start, by mouse or by Enter.
TEST_F(FirmwareScreensTest, AFirmwareStartedFromItsDetailShowsAsRunningWithNothingLeftToStart)
{
    downloaded(QStringLiteral("FW_V2.hex"), imageText(3));
    // Each language gets its own router from open; TearDown puts back the table saved in SetUp.
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("it")}) {
        SCOPED_TRACE(language.toStdString());
        Translations::instance().setTable(
            language, TranslationsLoader::loadAsset(TranslationsLoader::bundledAssetPath(), language));
        open();
        press(QStringLiteral("FW_V2.hex"));
        ASSERT_TRUE(settledOn(FirmwareDetailRoute::name));
        auto *detail = qobject_cast<FirmwareDetailScreen *>(router->currentScreen());
        EXPECT_EQ(detail->heading()->subtitleLabel()->text(),
                  kelvora::tr(QStringLiteral("features.firmware.presentation.screens.detail.subtitle")));
        QTest::mouseClick(detail->updateButton(), Qt::LeftButton);
        ASSERT_TRUE(settledOn(FirmwareUpdateRoute::name));
        answerDialog();
        ASSERT_TRUE(settledOn(FirmwareDetailRoute::name));
        ASSERT_EQ(bloc()->state().firmwareUpdateStatus, FirmwareUpdateStatus::success);

        EXPECT_EQ(detail->heading()->subtitleLabel()->text(),
                  kelvora::tr(QStringLiteral("features.firmware.presentation.screens.detail.running")));
        EXPECT_FALSE(detail->updateButton()->isVisible());
        pictures(QStringLiteral("firmware_detail_running_") + language);
        // With the update button hidden, Return on the focused detail must not start a second
        // update either.
        detail->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(detail, Qt::Key_Return);
        EXPECT_TRUE(test::holdsFor(300ms, [this] { return router->currentRouteName() == FirmwareDetailRoute::name; }))
            << "no second start";
    }
}

TEST_F(FirmwareScreensTest, ADownloadShowsItsProgressAndOfflineItsFailureWithARetry)
{
    // A 300-line image and a one-off 400 ms delay keep the download busy long enough for its
    // picture.
    cloud.state().firmware.insert(QStringLiteral("FW_V3.hex"), imageText(300));
    cloud.setFault("GET", QStringLiteral("/firmware/download"), {.delay = 400ms, .times = 1});
    open();
    press(QStringLiteral("FW_V3.hex"));
    ASSERT_TRUE(settledOn(FirmwareDownloadRoute::name));
    ASSERT_TRUE(waitUntil([this] { return qobject_cast<BaseScreen *>(router->currentScreen())->isBusy(); }));
    pictures(QStringLiteral("firmware_download"));
    ASSERT_TRUE(settledOn(FirmwareDetailRoute::name));

    // Offline, the new download of FW_V4 cannot reach the cloud and fails.
    goOffline();
    router->replaceAll({HomeRoute(), FirmwareListRoute(ConnectionType::bluetooth, ble->deviceId())});
    ASSERT_TRUE(waitUntil([this] { return list() && list()->fileSystemList(); }));
    router->push(FirmwareDownloadRoute(
        board(), FileSystemEntry{std::nullopt, QStringLiteral("FW_V4.hex"), FileSystemEntryType::file}));
    ASSERT_TRUE(settledOn(FirmwareDownloadRoute::name));
    auto *download = qobject_cast<FirmwareOperationScreen *>(router->currentScreen());
    ASSERT_TRUE(waitUntil([&] { return download->isShowingFailure(); }));
    EXPECT_EQ(download->retryError()->message(), kelvora::tr(QStringLiteral("failures.firmware_download_failure")));
    pictures(QStringLiteral("firmware_download_failed"));
    // Unlike a running upload, a failed download lets back through, straight to the list.
    EXPECT_TRUE(download->requestBack());
    ASSERT_TRUE(settledOn(FirmwareListRoute::name));
}

TEST_F(FirmwareScreensTest, TheScreensOfAVisitShareItsOrchestratorWhichLastsAsLongAsAnyOfThem)
{
    cloud.state().firmware.insert(QStringLiteral("boards/a.hex"), imageText(3));
    downloaded(QStringLiteral("FW_V2.hex"), imageText(3));
    open();
    // QPointer becomes null when the orchestrator is destroyed, which the end of the test waits
    // for.
    const QPointer<FirmwareOrchestratorBloc> visit = bloc();
    press(QStringLiteral("boards"));
    ASSERT_TRUE(settledOn(FirmwareSubListRoute::name));
    EXPECT_EQ(browser()->orchestrator(), visit);
    router->pop();
    ASSERT_TRUE(settledOn(FirmwareListRoute::name));
    press(QStringLiteral("FW_V2.hex"));
    ASSERT_TRUE(settledOn(FirmwareUploadRoute::name));
    EXPECT_EQ(qobject_cast<FirmwareOperationScreen *>(router->currentScreen())->orchestrator(), visit);
    ASSERT_TRUE(settledOn(FirmwareDetailRoute::name));

    // The list goes and a detail of the visit stays: so does the visit.
    router->replaceAll({HomeRoute(), FirmwareDetailRoute(board(), QStringLiteral("FW_V2"))});
    ASSERT_TRUE(settledOn(FirmwareDetailRoute::name));
    ASSERT_TRUE(waitUntil([this] { return router->view()->findChild<FirmwareListScreen *>() == nullptr; }));
    ASSERT_TRUE(visit);
    QTest::mouseClick(qobject_cast<FirmwareDetailScreen *>(router->currentScreen())->updateButton(), Qt::LeftButton);
    ASSERT_TRUE(settledOn(FirmwareUpdateRoute::name));
    EXPECT_EQ(qobject_cast<FirmwareOperationScreen *>(router->currentScreen())->orchestrator(), visit);
    answerDialog();
    ASSERT_TRUE(settledOn(FirmwareDetailRoute::name));
    EXPECT_EQ(visit->state().firmwareUpdateStatus, FirmwareUpdateStatus::success);

    // It goes with the last of them.
    router->pop();
    ASSERT_TRUE(settledOn(HomeRoute::name));
    // Popping the last screen of the visit ends the orchestrator.
    EXPECT_TRUE(waitUntil([&] { return visit.isNull(); }));
}

// The upload outlives its visit: it completes on the board and the recording notifier is told.
TEST_F(FirmwareScreensTest, AnUploadRunningWhenTheLastScreenOfItsVisitClosesFinishesAndIsTold)
{
    downloaded(QStringLiteral("FW_V2.hex"), imageText(30));
    open();
    ble->board->setRoundTrip(20ms);
    press(QStringLiteral("FW_V2.hex"));
    ASSERT_TRUE(settledOn(FirmwareUploadRoute::name));
    const QPointer<FirmwareOrchestratorBloc> visit = bloc();
    ASSERT_TRUE(waitUntil([&] { return visit->state().uploadProgress > 0; }));

    // Back is refused while it runs; the session ending closes every screen.
    router->replaceAll({HomeRoute()});
    ASSERT_TRUE(settledOn(HomeRoute::name));
    ASSERT_TRUE(waitUntil([&] { return visit.isNull(); }));
    // Fewer than 30 blocks had been sent when the visit ended, so the upload really was still
    // running.
    EXPECT_LT(bleFirmware->content().loaded.size(), 30) << "the visit went before the upload ended";

    // Up to 10 s for the remaining blocks and the single completion notification.
    ASSERT_TRUE(waitUntil([this] { return !notifications->shown.isEmpty(); }, 10s));
    EXPECT_EQ(notifications->shown,
              QStringList{kelvora::tr(QStringLiteral("notifications.firmware.upload_completed"))});
    EXPECT_EQ(bleFirmware->content().loaded, test::hexImage(30));
    EXPECT_EQ(bleFirmware->name(), QStringLiteral("FW_V2"));
}

// A stack restored, or a route pushed for another board: the screen starts a
// visit of its own board, as the list would, and works.
TEST_F(FirmwareScreensTest, ALaterScreenOpenedWithNoVisitOfItsBoardStartsOneOfItsOwn)
{
    // The stack opens straight on an upload with no list beneath it; the screen starts its own
    // visit and runs to the detail.
    downloaded(QStringLiteral("FW_V2.hex"), imageText(5));
    openAt({HomeRoute(), FirmwareUploadRoute(board(), FileSystemEntry{std::nullopt, QStringLiteral("FW_V2.hex"),
                                                                      FileSystemEntryType::file})});
    ASSERT_TRUE(settledOn(FirmwareDetailRoute::name));
    EXPECT_EQ(bleFirmware->content().loaded, test::hexImage(5));
    EXPECT_EQ(bleFirmware->name(), QStringLiteral("FW_V2"));

    // The relay gets a name so its visit can be told apart from the Bluetooth one.
    relayFirmware->setName(nameField("RELAY_V1"));
    cloud.state().firmware.insert(QStringLiteral("boards/a.hex"), imageText(3));
    open();
    FirmwareOrchestratorBloc *bluetoothVisit = bloc();
    // A sub-list for the relay, pushed above the Bluetooth list, starts a separate visit of the
    // relay instead of reusing the list's.
    router->push(FirmwareSubListRoute({ConnectionType::internet, kGateway}, QStringLiteral("boards")));
    ASSERT_TRUE(settledOn(FirmwareSubListRoute::name));
    ASSERT_TRUE(waitUntil([this] { return browser()->fileSystemList() != nullptr; }));
    FirmwareOrchestratorBloc *relayVisit = browser()->orchestrator();
    EXPECT_NE(relayVisit, bluetoothVisit);
    EXPECT_EQ(relayVisit->state().deviceId, kGateway);
    EXPECT_EQ(relayVisit->state().firmwareName, QStringLiteral("RELAY_V1"));
    EXPECT_EQ(bluetoothVisit->state().deviceId, ble->deviceId());
}

// The list is closed while its name read is in flight; the board must end idle and disconnected
// and must not reconnect afterwards.
TEST_F(FirmwareScreensTest, ANameReadStillPendingWhenTheListClosesDeliversNothing)
{
    ble->board->setRoundTrip(200ms);
    // Not settling, so the close happens while the 200 ms name read is still running.
    open(ConnectionType::bluetooth, false);
    ASSERT_TRUE(waitUntil([this] { return ble->board->isBusy(); }));
    router->replaceAll({HomeRoute()});
    ASSERT_TRUE(settledOn(HomeRoute::name));
    ASSERT_TRUE(waitUntil([this] { return !ble->board->isBusy() && !ble->board->isConnected(); }));
    EXPECT_TRUE(test::holdsFor(std::chrono::milliseconds(20), [&] { return !ble->board->isConnected(); }))
        << "nothing reconnects";
}

// The earlier build's list refuses the listing that comes after it closed,
// and the refusal reaches the uncaught-error hook.
TEST_F(FirmwareScreensTest, EarlierBuildSendsAListingThatComesAfterTheListClosedToTheUncaughtErrorHook)
{
    // Registers the previous build variant before open, so the screens bound by open use it.
    serviceLocator().registerSingleton(std::make_shared<BuildConfig>(BuildConfig{BuildVariant::previous}));
    // Collects errors that reach the uncaught-error hook during this test.
    const test::UncaughtErrors uncaught;
    // A one-off 400 ms delay makes the listing answer after the list has already closed.
    cloud.setFault("GET", QStringLiteral("/firmware"), {.delay = 400ms, .times = 1});
    open(ConnectionType::bluetooth, false);
    // One listing sent means the delayed request is in flight before the close.
    ASSERT_TRUE(waitUntil([this] { return listings() == 1; }));
    router->replaceAll({HomeRoute()});
    ASSERT_TRUE(settledOn(HomeRoute::name));
    ASSERT_TRUE(waitUntil([&] { return !uncaught.texts().isEmpty(); }));
    EXPECT_TRUE(uncaught.texts().first().contains("Cannot emit new states after calling close"))
        << uncaught.texts().first().toStdString();
    // Even with the refusal, the board is released and left disconnected.
    ASSERT_TRUE(waitUntil([this] { return !ble->board->isBusy() && !ble->board->isConnected(); }));
}

} // namespace
} // namespace kelvora
