/*
 * Drives the board-configuration save, load and set-password screens through the application
 * router and checks what reaches the simulated Bluetooth board and the database. SetUp registers
 * the services over a temporary database file and a cloud double, seeds both parameter banks of
 * the simulated board, stores a user and a two-engine board model, then starts a board flow and
 * waits for its orchestrator's first read. Each test seeds saved entries with addEntry, opens a
 * route above the home route, clicks widgets with QTest and polls with waitUntil or holdsFor.
 * writesTo and boardWrites read the board's journal, which SetUp clears after the first read so
 * only the test's own traffic is counted.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QLabel>
#include <QTest>

#include "app/routing/route_screens.h"
#include "core/config/env.h"
#include "core/database/app_database.h"
#include "core/database/tables/table_writer.h"
#include "core/localization/translations.h"
#include "core/localization/translations_loader.h"
#include "core/platform/app_links.h"
#include "core/platform/screen_wake_lock.h"
#include "core/platform/secure_store.h"
#include "core/presentation/widgets/confirm_dialog.h"
#include "core/presentation/widgets/control_board_entry_form.h"
#include "core/presentation/widgets/custom_action_button.h"
#include "core/presentation/widgets/custom_text_field.h"
#include "core/presentation/widgets/paged_list_model.h"
#include "core/presentation/widgets/password_eye_button.h"
#include "core/presentation/widgets/toast.h"
#include "core/routing/app_router.h"
#include "core/storage/secure_storage_service.h"
#include "features/control_boards_configuration/bloc/board_configuration_orchestrator_bloc.h"
#include "features/control_boards_configuration/board_configuration_support.h"
#include "features/control_boards_configuration/presentation/control_boards_configuration_routes.h"
#include "features/control_boards_configuration/presentation/screens/control_boards_configuration_load_screen.h"
#include "features/control_boards_configuration/presentation/screens/control_boards_configuration_save_screen.h"
#include "features/control_boards_configuration/presentation/screens/control_boards_configuration_set_password_screen.h"
#include "features/control_boards_configuration/utils/board_configuration_document.h"
#include "features/control_boards_entries/presentation/widgets/control_board_entry_list.h"
#include "models/api/dto/control_board_model_api_dto.h"
#include "models/api/dto/user_api_dto.h"
#include "models/record_fixtures.h"
#include "services/app_service.h"
#include "services/control_board_entry_service.h"
#include "services/control_board_model_service.h"
#include "services/mqtt_service.h"
#include "services/user_service.h"
#include "support/cloud_double.h"
#include "support/database_support.h"
#include "support/english_texts.h"
#include "support/fake_screen_wake_lock.h"
#include "support/json_support.h"
#include "support/pictures.h"
#include "support/run_task.h"
#include "support/screen_support.h"
#include "support/simulated_bluetooth.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

using test::onWorker;
using test::runTask;
using test::SimOp;
using test::waitUntil;
using Type = BluetoothCharacteristicType;

// Used both as the board info id and as the model's externalCode, so the entries addEntry links to
// that model are the ones the load route for this board lists.
const QString kBoardId = QStringLiteral("12.3");
// Four bytes, the length the valid entries' four-element "parameters" lists match; rows with two
// elements are refused below.
const QByteArray kBank1 = QByteArray::fromHex("0a0b0cff");
// Two bytes in the second bank; the second-bank test expects exactly this value written back when
// an entry has no second bank.
const QByteArray kBank2 = QByteArray::fromHex("a1b2");

// Expected texts go through the same Translations singleton the screens use, after SetUp switches
// it to English, so comparisons follow the loaded text rather than hard-coded strings.
QString en(const QString &key, const QHash<QString, QString> &args = {})
{
    return Translations::instance().translate(key, args);
}

// A stand-in for the summary: the screens are opened above it.
QWidget *summaryStandIn()
{
    // Registered for HomeRoute in open, so every screen under test has one route beneath it to pop
    // back to; backAtSummary checks for exactly that stack.
    auto *screen = new QWidget;
    screen->setObjectName(QStringLiteral("summary"));
    return screen;
}

// The save, load and set-password screens as the application binds them,
// over the orchestrator of a simulated two-bank board reached by Bluetooth,
// a real database file (the board model, Ada signed in) and the real
// secure store.
class SaveLoadPasswordScreensTest : public test::KelvoraTest {
protected:
    void SetUp() override
    {
        KelvoraTest::SetUp();
        ASSERT_TRUE(startKeychain());
        ASSERT_TRUE(cloud.start());
        test::useCloudDouble(cloud);
        test::registerBoardConfigurationServices(tempPath(QStringLiteral("boards.sqlite")));
        // The no-op deleter keeps the shared_ptr from ever deleting the process-wide AppLinks
        // instance.
        serviceLocator().registerSingleton(std::shared_ptr<AppLinks>(&AppLinks::instance(), [](AppLinks *) {}));
        ble = std::make_unique<test::SimulatedBluetooth>();
        // Both banks are set before the flow starts, so the initial ConfigurationRequested read
        // below finds them.
        ble->board->setValue(Type::cbParameters, kBank1);
        ble->board->setValue(Type::cbParametersM2, kBank2);
        wakeLock = std::make_shared<test::FakeScreenWakeLock>();
        ScreenWakeLock::setInstance(wakeLock);

        const QJsonObject user = test::jsonObject(test::kUserJson);
        // The user is stored and marked current before any entry is added; addEntry looks the user
        // up by a fixed email and falls back to id 0 when no row matches.
        runTask(serviceLocator().get<UserService>().pullOne(UserApiDTO::fromJson(user)));
        runTask(serviceLocator().get<AppService>().setCurrentUserEmail(user.value("email").toString()));
        QJsonObject model = test::jsonObject(test::modelJson());
        QJsonObject settings = model.value("settings").toObject();
        // The model gets two engines and the board id as external code, so its row matches the
        // board the flow is started for.
        settings.insert("enginesNumber", 2);
        model.insert("settings", settings);
        model.insert("externalCode", kBoardId);
        runTask(serviceLocator().get<ControlBoardModelService>().pullOne(ControlBoardModelApiDTO::fromJson(model)));

        englishTexts.use();

        flow = test::startBoardFlow(*flows, boardInfo(), kBoardId, ConnectionType::bluetooth, ble->deviceId());
        bloc = flow->orchestrator();
        bloc->add(ConfigurationRequested{});
        // Every test starts from a successful read; if it never succeeds the fixture aborts the
        // test.
        ASSERT_TRUE(waitUntil([&] { return bloc->state().readStatus == ConfigurationReadStatus::success; }));
        // Clearing here drops the reads and writes of the setup, so boardWrites and writesTo see
        // only what a test causes.
        ble->board->clearJournal();
    }

    void TearDown() override
    {
        // Screens and flow are released first; the simulator is destroyed only once its board
        // reports neither busy nor connected, so no operation still in flight outlives it.
        router.reset();
        flow.reset();
        EXPECT_TRUE(waitUntil([&] { return !ble->board->isBusy() && !ble->board->isConnected(); }));
        ScreenWakeLock::setInstance(nullptr);
        ble.reset();
        englishTexts.restore();
        Env::clear();
        KelvoraTest::TearDown();
    }

    static ControlBoardInfo boardInfo()
    {
        ControlBoardInfo info;
        info.boardId = kBoardId;
        info.firmwareVersion = QStringLiteral("3.7");
        info.modelIndex = 1;
        return info;
    }
    static AppDatabase &db() { return serviceLocator().get<AppDatabase>(); }
    BoardConfigurationDocument &codec() const { return *flow->document(); }
    // The visit the routes name.
    const DeviceVisit &visit() const { return flow->visit(); }

    // A saved entry of the signed-in user, of the given board model (made when missing).
    qint64 addEntry(const QString &name, const QString &configuration, const QString &boardId = kBoardId, int age = 0)
    {
        // The lambda runs on the database's connection through onWorker and its returned id is
        // handed back; it captures the arguments by value.
        return onWorker(db(), [=](SqliteConnection &c) {
            auto modelRow = findOneByColumn<ControlBoardModelData>(c, "external_code", boardId);
            // Reuses the model row whose external_code matches boardId, otherwise inserts one with
            // the shared settings, which is how an entry for another board id ends up under a
            // separate model.
            const qint64 modelId = modelRow
                                       ? modelRow->id
                                       : insertRow(c, ControlBoardModelCompanion::insert(
                                                          boardId, QString::fromUtf8(test::kSettingsJson), "Other"));
            const auto me = findOneByColumn<UserData>(c, "email", QStringLiteral("ada@example.com"));
            ControlBoardEntryCompanion row = ControlBoardEntryCompanion::insert(name, QStringLiteral("Via Roma 1"));
            row.configuration = configuration;
            // A fixed second count minus age: age 10 makes an entry ten seconds older than age 0,
            // which decides its place in the load list.
            row.updatedAtLocal = QDateTime::fromSecsSinceEpoch(1700000000 - age);
            const qint64 id = insertRow(c, row);
            insertRow(c, ControlBoardEntryUserRelationCompanion::insert(id, me ? me->id : 0));
            insertRow(c, ControlBoardEntryModelRelationCompanion::insert(id, modelId));
            return id;
        });
    }

    // Builds router options with the board screens bound to the shared flows, turns animation off,
    // shows the router at the given size and replaces the stack with home plus the route, waiting
    // until two routes are settled.
    void open(const PageRouteInfo &route, QSize size = {390, 696})
    {
        AppRouter::Options options = test::routerOptions();
        options.screens = test::boardScreens(flows);
        options.screens.insert(HomeRoute::name, [](const PageRouteInfo &) { return summaryStandIn(); });
        options.animated = false;
        ASSERT_TRUE(test::showRouter(router, options, size));
        router->replaceAll({HomeRoute(), route});
        ASSERT_TRUE(waitUntil([&] { return router->isIdle() && router->stackRouteNames().size() == 2; }));
    }

    // Returns null when the current screen is another type, so checks such as screen<LoadScreen>()
    // also tell whether that screen is still on top.
    template <class Screen> Screen *screen() const { return qobject_cast<Screen *>(router->currentScreen()); }
    // True only when the stack holds nothing but the home route, i.e. the screen under test has
    // closed itself.
    bool backAtSummary() const { return router->isIdle() && router->stackRouteNames() == QStringList{HomeRoute::name}; }
    ConfirmDialog *dialog() const
    {
        // Found by object name under the view; may be null or hidden, so callers test both.
        return router->view()->findChild<ConfirmDialog *>(QStringLiteral("confirmDialog"));
    }
    bool toastShown(const QString &message) const
    {
        for (CustomToast *toast : ToastLayer::of(router->view()->window())->toasts())
            if (toast->message() == message)
                return true;
        return false;
    }
    QString lastToast() const
    {
        const auto shown = ToastLayer::of(router->view()->window())->toasts();
        return shown.isEmpty() ? QString() : shown.last()->message();
    }
    // Waits for a visible dialog, clicks confirm or cancel, then waits until it is gone or hidden;
    // its ASSERTs only leave this helper, so callers needing to stop wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    void answer(bool confirm)
    {
        ASSERT_TRUE(waitUntil([&] { return dialog() && dialog()->isVisible(); }));
        QTest::mouseClick(confirm ? dialog()->confirmButton() : dialog()->cancelButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !dialog() || !dialog()->isVisible(); }));
    }
    // Saves one picture at the current size and one at the wide size (by default twice 390x696),
    // then restores the original size.
    void shoot(const QString &name, QSize wide = {780, 1392})
    {
        ASSERT_TRUE(test::settleForPicture(router->view()));
        ASSERT_TRUE(test::savePicture(router->view()->grab(), screenshotDir() + "/" + name + ".png"));
        const QSize size = router->view()->size();
        router->view()->resize(wide);
        ASSERT_TRUE(test::settleForPicture(router->view()));
        ASSERT_TRUE(test::savePicture(router->view()->grab(), screenshotDir() + "/" + name + "_wide.png"));
        router->view()->resize(size);
    }
    // Keeps only write entries for the characteristic named by enumName(type), in journal order.
    QList<QByteArray> writesTo(Type type) const
    {
        QList<QByteArray> values;
        for (const auto &entry : ble->board->journal())
            if (entry.op == SimOp::write && entry.characteristic == enumName(type))
                values << entry.value;
        return values;
    }
    // Counts writes to any characteristic; each comparison adds 0 or 1.
    int boardWrites() const
    {
        int n = 0;
        for (const auto &entry : ble->board->journal())
            n += entry.op == SimOp::write;
        return n;
    }
    ControlBoardEntryList *loadList() const { return screen<ControlBoardsConfigurationLoadScreen>()->list(); }
    // Confirms the load of a row and sees it refused as a damaged entry.
    void loadRefused(int row)
    {
        // The count is taken before the tap so the wait sees a new toast even when an earlier row
        // already showed the same message.
        const int toastsBefore = int(ToastLayer::of(router->view()->window())->toasts().size());
        tapRow(row);
        answer(true);
        ASSERT_TRUE(
            waitUntil([&] { return int(ToastLayer::of(router->view()->window())->toasts().size()) > toastsBefore; }));
        EXPECT_EQ(lastToast(), en("failures.invalid_saved_configuration"));
    }

    void tapRow(int index)
    {
        ControlBoardEntryList *list = loadList();
        // The row's centre is given in list coordinates and mapped into the viewport, which is the
        // widget that takes the click.
        QTest::mouseClick(list->view()->viewport(), Qt::LeftButton, {},
                          list->view()->viewport()->mapFrom(list, list->rowRect(index).center()));
    }

    test::CloudDouble cloud;
    std::unique_ptr<test::SimulatedBluetooth> ble;
    std::shared_ptr<test::FakeScreenWakeLock> wakeLock;
    // Created with the fixture and shared by SetUp's startBoardFlow and open's boardScreens, so
    // the screens work on the same flow the test inspects.
    std::shared_ptr<BoardConfigurationFlows> flows = std::make_shared<BoardConfigurationFlows>();
    std::shared_ptr<BoardConfigurationFlow> flow;
    BoardConfigurationOrchestratorBloc *bloc = nullptr;
    std::unique_ptr<AppRouter> router;
    test::EnglishTexts englishTexts;
};

// Saving with only an address must show the required-name error and send nothing; with a name it
// must close to the summary, and the load list must show the new entry before the older one and
// omit the other model's entry.
TEST_F(SaveLoadPasswordScreensTest, SaveRefusesAnEmptyNameThenStoresTheBlockListedFirstForItsModelOnly)
{
    // Ten seconds older than the entry the save creates, so it is expected second.
    addEntry(QStringLiteral("Older gate"), QStringLiteral("{\"parameters\":[\"00\",\"00\",\"00\",\"00\"]}"), kBoardId,
             10);
    // Its board id matches no model yet, so addEntry creates a separate model and the load list
    // for kBoardId must not show it.
    addEntry(QStringLiteral("Another model's gate"), QStringLiteral("{\"parameters\":[\"00\"]}"),
             QStringLiteral("99.1"));
    open(ControlBoardsConfigurationSaveRoute(visit()));
    auto *save = screen<ControlBoardsConfigurationSaveScreen>();
    ASSERT_TRUE(save);
    save->form()->addressField()->setValue(QStringLiteral("Via Po 3"));
    QTest::mouseClick(save->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return save->form()->nameField()->errorText().has_value(); }));
    EXPECT_EQ(save->form()->nameField()->errorText(),
              en("miscellaneous.validations.required", {{"field", en("models.control_board_entry.name")}}));
    // holdsFor demands the condition stays true for the whole period, not just once, so a late
    // save would fail it.
    EXPECT_TRUE(test::holdsFor(std::chrono::milliseconds(50), [&] {
        return bloc->state().saveStatus == ConfigurationSaveStatus::initial;
    })) << "nothing sent";
    shoot(QStringLiteral("control_boards_configuration_save"));

    save->form()->nameField()->setValue(QStringLiteral("Front gate"));
    QTest::mouseClick(save->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return backAtSummary(); }));
    EXPECT_TRUE(toastShown(en("features.control_boards_configuration.presentation.screens.save.toasts.success."
                              "configuration_saved")));

    // Pushed on top of the summary the save screen returned to.
    router->push(ControlBoardsConfigurationLoadRoute(visit(), kBoardId));
    ASSERT_TRUE(waitUntil([&] {
        return screen<ControlBoardsConfigurationLoadScreen>() &&
               loadList()->controller().status() == PagingStatus::completed;
    }));
    QStringList names;
    for (int i = 0; i < loadList()->controller().itemCount(); ++i)
        names << loadList()->controller().item(i).name;
    EXPECT_EQ(names, (QStringList{"Front gate", "Older gate"}));
    shoot(QStringLiteral("control_boards_configuration_load"));
}

// The save succeeds through the bloc before the screen opens, so the success status is already
// present; a later read must not be taken as this screen's save finishing.
TEST_F(SaveLoadPasswordScreensTest, AScreenOpenedAfterAnEarlierSaveStaysOpenOnLaterNews)
{
    bloc->add(SaveConfigurationRequested{QStringLiteral("First"), QStringLiteral("Via Po 3")});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().saveStatus == ConfigurationSaveStatus::success; }));
    open(ControlBoardsConfigurationSaveRoute(visit()));
    bloc->add(ConfigurationRequested{});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().readStatus == ConfigurationReadStatus::success; }));
    EXPECT_TRUE(test::holdsFor(std::chrono::milliseconds(50), [&] {
        return screen<ControlBoardsConfigurationSaveScreen>() != nullptr;
    })) << "the earlier success closes nothing";
}

// The entry's second bank is null: the write must carry the entry's first bank and the second bank
// the board reported at setup.
TEST_F(SaveLoadPasswordScreensTest, LoadingAnEntryWithoutSecondBankWritesTheBoardsOwnSecondBank)
{
    const qint64 id = addEntry(QStringLiteral("One bank"),
                               QStringLiteral("{\"parameters\":[\"01\",\"02\",\"03\",\"04\"],\"parametersM2\":null}"));
    open(ControlBoardsConfigurationLoadRoute(visit(), kBoardId));
    ASSERT_TRUE(waitUntil([&] { return loadList()->controller().itemCount() == 1; }));
    ASSERT_EQ(loadList()->controller().item(0).id, id);

    // Cancelled: nothing written.
    tapRow(0);
    // A cancelled dialog must lead to no board write during the next 50 ms.
    answer(false);
    EXPECT_TRUE(test::holdsFor(std::chrono::milliseconds(50), [&] { return boardWrites() == 0; }));

    tapRow(0);
    ASSERT_TRUE(waitUntil([&] { return dialog() && dialog()->isVisible(); }));
    // The confirm button of the load dialog is labelled with the write text.
    EXPECT_EQ(dialog()->confirmButton()->label(), en("miscellaneous.buttons.write"));
    answer(true);
    ASSERT_TRUE(waitUntil([&] { return backAtSummary(); }));
    EXPECT_EQ(writesTo(Type::cbParameters), QList<QByteArray>{QByteArray::fromHex("01020304")});
    EXPECT_EQ(writesTo(Type::cbParametersM2), QList<QByteArray>{kBank2});
    EXPECT_EQ(bloc->state().writeStatus, ConfigurationWriteStatus::success);
}

// Five malformed entries, each loaded in turn, must each raise the invalid-configuration toast and
// leave the codec, the board and the load screen untouched.
TEST_F(SaveLoadPasswordScreensTest, ADamagedOrForeignEntryIsRefusedAndNeitherCodecNorBoardChange)
{
    const struct {
        const char *what;
        QString configuration;
    } cases[] = {
        {"not JSON", QStringLiteral("{parameters")},
        {"not hexadecimal", QStringLiteral("{\"parameters\":[\"0g\",\"02\",\"03\",\"04\"]}")},
        {"three digits", QStringLiteral("{\"parameters\":[\"001\",\"02\",\"03\",\"04\"]}")},
        {"first bank too short", QStringLiteral("{\"parameters\":[\"01\",\"02\"]}")},
        {"second bank too long",
         QStringLiteral("{\"parameters\":[\"01\",\"02\",\"03\",\"04\"],\"parametersM2\":[\"01\",\"02\",\"03\"]}")},
    };
    int age = 0;
    for (const auto &c : cases)
        addEntry(QString::fromLatin1(c.what), c.configuration, kBoardId, age++);
    // Snapshot of the codec's configuration, compared after every refusal.
    const SavedConfiguration before = codec().savedConfiguration();
    open(ControlBoardsConfigurationLoadRoute(visit(), kBoardId));
    ASSERT_TRUE(waitUntil([&] {
        return !loadList()->controller().isRequestPending() &&
               loadList()->controller().itemCount() == int(std::size(cases));
    }));
    for (int row = 0; row < int(std::size(cases)); ++row) {
        SCOPED_TRACE(cases[row].what);
        ASSERT_EQ(loadList()->controller().item(row).name, cases[row].what);
        // Stops the loop when a helper assertion fails instead of tapping further rows.
        ASSERT_NO_FATAL_FAILURE(loadRefused(row));
        // After a refusal no entry is still loading, the codec and board are unchanged and the
        // screen stays open and idle.
        EXPECT_FALSE(loadList()->loadingEntry());
        EXPECT_EQ(codec().savedConfiguration(), before);
        EXPECT_EQ(boardWrites(), 0);
        EXPECT_TRUE(screen<ControlBoardsConfigurationLoadScreen>());
        EXPECT_FALSE(screen<ControlBoardsConfigurationLoadScreen>()->isBusy());
    }
}

// An entry with no bank at all, empty or both null, must be refused with no write and no success
// status, not reported as loaded.
TEST_F(SaveLoadPasswordScreensTest, AnEntryWithoutABankIsRefusedRatherThanAnnouncedAsLoaded)
{
    addEntry(QStringLiteral("Empty"), QStringLiteral("{}"), kBoardId, 0);
    addEntry(QStringLiteral("Null banks"), QStringLiteral("{\"parameters\":null,\"parametersM2\":null}"), kBoardId, 1);
    open(ControlBoardsConfigurationLoadRoute(visit(), kBoardId));
    ASSERT_TRUE(waitUntil([&] { return loadList()->controller().itemCount() == 2; }));
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        ASSERT_NO_FATAL_FAILURE(loadRefused(row));
        EXPECT_EQ(boardWrites(), 0);
        EXPECT_NE(bloc->state().writeStatus, ConfigurationWriteStatus::success);
        EXPECT_TRUE(screen<ControlBoardsConfigurationLoadScreen>());
    }
}

// The eye button toggles hiding; each invalid password shows its own error and opens no dialog; a
// valid one cancelled sends nothing and keeps the text, and confirmed writes it to the password
// characteristic, clears the field and keeps the screen open.
TEST_F(SaveLoadPasswordScreensTest, PasswordIsCheckedConfirmedWrittenAndThenCleared)
{
    open(ControlBoardsConfigurationSetPasswordRoute(visit()));
    auto *screen = this->screen<ControlBoardsConfigurationSetPasswordScreen>();
    ASSERT_TRUE(screen);
    CustomTextField *field = screen->passwordField();
    EXPECT_TRUE(field->obscureText());
    QTest::mouseClick(screen->eyeButton(), Qt::LeftButton);
    EXPECT_FALSE(field->obscureText());
    EXPECT_FALSE(screen->eyeButton()->showsOpenEye());
    QTest::mouseClick(screen->eyeButton(), Qt::LeftButton);
    EXPECT_TRUE(field->obscureText());

    // The field name goes in as the literal "Password", not a translation key.
    const QString required = en("miscellaneous.validations.required", {{"field", "Password"}});
    const QString length = en("validations.equal_length", {{"value", "6"}});
    const QString alphanumeric = en("miscellaneous.validations.alphanumeric");
    const struct {
        QString password;
        std::optional<QString> error;
    } cases[] = {{"", required},           {"abc12", length},        {"abc1234", length},
                 {"abc 12", alphanumeric}, {"abc-12", alphanumeric}, {"àbc123", alphanumeric}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.password.toStdString());
        field->setValue(c.password);
        QTest::mouseClick(screen->writeButton(), Qt::LeftButton);
        // errorText is optional, so it is compared as an optional with the case's expected error.
        EXPECT_TRUE(waitUntil([&] { return field->errorText() == c.error; }));
        EXPECT_EQ(field->errorText(), c.error);
        EXPECT_TRUE(
            test::holdsFor(std::chrono::milliseconds(30), [&] { return !(dialog() && dialog()->isVisible()); }));
    }
    shoot(QStringLiteral("control_boards_configuration_set_password_error"));

    // Valid, cancelled: nothing sent, the field keeps it.
    field->setValue(QStringLiteral("Ab12cD"));
    QTest::mouseClick(screen->writeButton(), Qt::LeftButton);
    answer(false);
    EXPECT_TRUE(test::holdsFor(std::chrono::milliseconds(50), [&] { return boardWrites() == 0; }));
    EXPECT_EQ(field->text(), "Ab12cD");

    QTest::mouseClick(screen->writeButton(), Qt::LeftButton);
    answer(true);
    ASSERT_TRUE(waitUntil([&] { return bloc->state().writeStatus == ConfigurationWriteStatus::success; }));
    // The board receives the six characters as raw bytes, with nothing added.
    EXPECT_EQ(writesTo(Type::cbPassword), QList<QByteArray>{QByteArray("Ab12cD")});
    ASSERT_TRUE(waitUntil([&] { return field->text().isEmpty(); }));
    EXPECT_TRUE(this->screen<ControlBoardsConfigurationSetPasswordScreen>()) << "the screen stays";
    shoot(QStringLiteral("control_boards_configuration_set_password"));
}

} // namespace
} // namespace kelvora
