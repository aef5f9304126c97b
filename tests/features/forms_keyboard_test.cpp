#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <variant>

#include "app/routing/route_screens.h"
#include "app/window_close_guard.h"
#include "core/config/env.h"
#include "core/extensions/string_extensions.h"
#include "core/platform/screen_wake_lock.h"
#include "core/presentation/widgets/base_secondary_app_bar.h"
#include "core/presentation/widgets/confirm_dialog.h"
#include "core/presentation/widgets/custom_action_button.h"
#include "core/presentation/widgets/custom_back_button.h"
#include "core/presentation/widgets/custom_checkbox_field.h"
#include "core/presentation/widgets/custom_text_field.h"
#include "core/presentation/widgets/password_eye_button.h"
#include "core/presentation/widgets/search_field.h"
#include "core/routing/app_router.h"
#include "core/utils/async.h"
#include "features/control_boards_configuration/board_configuration_support.h"
#include "features/control_boards_configuration/presentation/control_boards_configuration_routes.h"
#include "features/control_boards_configuration/presentation/screens/control_boards_configuration_params_edit_screen.h"
#include "features/control_boards_configuration/presentation/screens/control_boards_configuration_set_password_screen.h"
#include "features/control_boards_configuration/presentation/screens/control_boards_configuration_summary_screen.h"
#include "features/control_boards_entries/presentation/screens/control_boards_entries_edit_screen.h"
#include "features/control_boards_entries/presentation/screens/control_boards_entries_list_screen.h"
#include "features/memories/presentation/screens/memories_edit_screen.h"
#include "features/memory_configuration/memory_configuration_document.h"
#include "features/memory_configuration/memory_configuration_flow.h"
#include "features/memory_configuration/presentation/memory_configuration_routes.h"
#include "features/memory_configuration/presentation/screens/memory_configuration_operation_choice_screen.h"
#include "features/memory_configuration/presentation/screens/memory_configuration_summary_screen.h"
#include "features/memory_configuration/presentation/widgets/add_virtual_remotes_dialog.h"
#include "features/memory_configuration/utils/memory_slot_record.h"
#include "models/api/dto/memory_type_api_dto.h"
#include "models/api/dto/user_api_dto.h"
#include "services/memory_service.h"
#include "services/memory_type_service.h"
#include "support/cloud_double.h"
#include "support/english_texts.h"
#include "support/fake_screen_wake_lock.h"
#include "support/screen_support.h"
#include "support/seeded_user.h"
#include "support/simulated_bluetooth.h"
#include "support/simulated_receiver_memory.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

using test::runTask;
using test::waitUntil;
using Type = BluetoothCharacteristicType;

const QString kBoardId = QStringLiteral("12.3");
// Word 1 (bytes 2 and 3) holds 0x000d, byte 6 holds 0x1e.
const QByteArray kBank = QByteArray::fromHex("00000d00a3211e000201");
const QString kEmail = QStringLiteral("ada@example.com");
const QString kNewAccount = QStringLiteral("bea@example.com");

ControlBoardParameter workingTime()
{
    ControlBoardParameter param;
    param.text.short_ = QStringLiteral("Working time");
    param.text.long_ = QStringLiteral("How long the motor runs");
    param.accessIndex = 6;
    param.data = {DataType::byte, QStringLiteral("s"), 0, 120};
    return param;
}

// Text typed where the keyboard is, or a key pressed there.
using Step = std::variant<QString, Qt::Key>;

Remote gateRemote(const QString &code, const QString &name)
{
    Remote remote;
    remote.name = name;
    remote.code = code;
    remote.counter = QStringLiteral("7");
    RemoteButton button;
    button.order = 1;
    button.channel = 1;
    remote.remoteButtons = QList<RemoteButton>{button};
    return remote;
}

// The count the virtual-remotes dialog answered, once it has.
QCoro::Task<> askCount(QWidget *context, std::shared_ptr<std::optional<std::optional<int>>> answer)
{
    *answer = co_await AddVirtualRemotesDialog::show(context, 30);
}

// The application's forms as it binds them, over a real database, the cloud
// double and a simulated board, in English, driven by the keyboard: what is
// typed goes wherever the keyboard is.
class FormsKeyboardTest : public test::KelvoraTest {
protected:
    void SetUp() override
    {
        KelvoraTest::SetUp();
        ASSERT_TRUE(startKeychain());
        ASSERT_TRUE(cloud.start());
        Env::loadFromText(QStringLiteral("BASE_URL=") + cloud.baseUrl());
        ble = std::make_unique<test::SimulatedBluetooth>(BoardModelLookup{}, false);
        ASSERT_TRUE(registerAppServices({.databasePath = tempPath(QStringLiteral("forms.sqlite")),
                                         .cloudBaseUrl = cloud.baseUrl(),
                                         .bluetooth = ble->service}));
        ble->board->setValue(Type::cbParameters, kBank);
        ble->board->setValue(Type::cbParametersM2, QByteArray(10, '\0'));
        receiver = std::make_unique<test::SimulatedReceiverMemory>(*ble->board, 30, QByteArray("\x01\x00\x00", 3));
        wakeLock = std::make_shared<test::FakeScreenWakeLock>();
        ScreenWakeLock::setInstance(wakeLock);
        const QJsonObject user = test::jsonObject(test::kUserJson);
        test::seedCurrentUser(cloud, user);
        runTask(serviceLocator().get<MemoryTypeService>().pullOne(
            MemoryTypeApiDTO::fromJson(test::jsonObject(test::kMemoryTypeJson))));
        test::storeBoardModel();
        englishTexts.use();
    }

    void TearDown() override
    {
        router.reset();
        flow.reset();
        EXPECT_TRUE(waitUntil([this] { return !ble->board->isBusy() && !ble->board->isConnected(); }));
        ScreenWakeLock::setInstance(nullptr);
        receiver.reset();
        ble.reset();
        englishTexts.restore();
        Env::clear();
        KelvoraTest::TearDown();
    }

    void open(QList<PageRouteInfo> routes, QSize size = {390, 696})
    {
        AppRouter::Options options = test::routerOptions();
        options.screens = boundScreens();
        options.screens.insert(HomeRoute::name, [](const PageRouteInfo &) { return test::standIn(HomeRoute::name); });
        options.animated = false;
        ASSERT_TRUE(test::showRouter(router, options, size));
        router->view()->activateWindow();
        router->replaceAll(std::move(routes));
        ASSERT_TRUE(waitUntil([&] { return router->isIdle() && router->currentScreen(); }));
    }
    // A board screen over the summary that reads the simulated board.
    // The route is made from the summary's visit, which exists once the summary is open.
    void openOverSummary(const std::function<PageRouteInfo(const DeviceVisit &)> &makeRoute)
    {
        ble->board->setValue(Type::cbParameters, kBank);
        ControlBoardInfo info;
        info.boardId = kBoardId;
        info.modelIndex = 1;
        const auto model = runTask(serviceLocator().get<ControlBoardModelService>().findOneByBoardId(kBoardId));
        open({HomeRoute(), ControlBoardsConfigurationSummaryRoute(info, model, ble->deviceId(),
                                                                  ConnectionType::bluetooth, Eeprom{})});
        auto *summary = screen<ControlBoardsConfigurationSummaryScreen>();
        ASSERT_TRUE(summary);
        ASSERT_TRUE(waitUntil([summary] { return summary->bloc()->state().configurationLoaded; }));
        PageRouteInfo route = makeRoute(summary->flow()->visit());
        const QString name = route.routeName();
        router->push(std::move(route));
        ASSERT_TRUE(showing(name));
    }
    // A screen of the memory flow of the board's receiver memory (30 places):
    // "Garage north" stored without remotes and held with one learnt.
    void openInMemoryFlow(const std::function<PageRouteInfo(const DeviceVisit &)> &makeRoute)
    {
        open({HomeRoute(), MemoryConfigurationOperationChoiceRoute(ble->deviceId(), ConnectionType::bluetooth, true)});
        auto *choice = screen<MemoryConfigurationOperationChoiceScreen>();
        ASSERT_TRUE(choice);
        flow = choice->flow();
        flowMemory = storeMemory(QStringLiteral("Garage north"));
        flow->document()->open(runTask(serviceLocator().get<MemoryService>().findOne(flowMemory)));
        flow->document()->mergeFound({gateRemote(QStringLiteral("100"), QStringLiteral("Gate"))});
        PageRouteInfo route = makeRoute(flow->visit());
        const QString name = route.routeName();
        router->push(std::move(route));
        ASSERT_TRUE(showing(name));
    }
    void openWriteSummary()
    {
        openInMemoryFlow([](const DeviceVisit &visit) { return MemoryConfigurationSummaryRoute(visit); });
        ASSERT_TRUE(waitUntil(
            [this] { return flow->orchestrator()->state().fetchEeTypeStatus == FetchEeTypeStatus::success; }));
    }
    void openDialog()
    {
        open({HomeRoute()});
        countAnswer = std::make_shared<std::optional<std::optional<int>>>();
        runDetached(askCount(router->view(), countAnswer));
        ASSERT_TRUE(waitUntil([this] { return dialog<AddVirtualRemotesDialog>() != nullptr; }));
    }

    template <class Screen> Screen *screen() const
    {
        return router ? qobject_cast<Screen *>(router->currentScreen()) : nullptr;
    }
    template <class Dialog> Dialog *dialog() const
    {
        for (Dialog *shown : router->view()->findChildren<Dialog *>())
            if (shown->isVisible())
                return shown;
        return nullptr;
    }
    bool showing(const QString &route) const
    {
        return waitUntil([&] { return router->isIdle() && router->currentRouteName() == route; });
    }
    static bool typingGoesTo(const CustomTextField *field)
    {
        return field && QApplication::focusWidget() == field->lineEdit();
    }
    // The keyboard is in the field, which says why its value was refused.
    static bool refusedIn(const CustomTextField *field) { return typingGoesTo(field) && field->errorText(); }
    // The whole of the widget shows in the window, nothing of it scrolled or cut away.
    static bool wholeInView(const QWidget *widget)
    {
        return widget && widget->isVisible() && widget->visibleRegion().boundingRect() == widget->rect();
    }

    qint64 storeEntry(const QString &name)
    {
        ControlBoardEntry entry;
        entry.name = name;
        entry.address = QStringLiteral("Via Roma 1");
        entry.controlBoardModel.externalCode = kBoardId;
        entry.configuration = QStringLiteral("{\"parameters\":[\"0a\"],\"parametersM2\":null}");
        entry.firmwareVersion = QStringLiteral("3.1");
        return runTask(serviceLocator().get<ControlBoardEntryService>().create(entry));
    }
    QString entryName(qint64 id) { return runTask(serviceLocator().get<ControlBoardEntryService>().findOne(id)).name; }
    qint64 storeMemory(const QString &name, QList<Remote> remotes = {})
    {
        Memory memory;
        memory.name = name;
        memory.memoryType = runTask(serviceLocator().get<MemoryTypeService>().findOneBySize(30));
        memory.user = runTask(serviceLocator().get<UserService>().findMe());
        memory.remotes = std::move(remotes);
        return runTask(serviceLocator().get<MemoryService>().create(memory));
    }
    QString memoryName(qint64 id) { return runTask(serviceLocator().get<MemoryService>().findOne(id)).name; }
    int workingTimeOnTheBoard() const { return static_cast<quint8>(ble->board->value(Type::cbParameters).at(6)); }
    // The word of the DIP switches and of the outputs.
    int wordOneOnTheBoard() const
    {
        const QByteArray bank = ble->board->value(Type::cbParameters);
        return static_cast<quint8>(bank.at(2)) | static_cast<quint8>(bank.at(3)) << 8;
    }
    bool entryStored(const QString &name, const QString &address)
    {
        const QList<ControlBoardEntrySimple> entries =
            runTask(serviceLocator().get<ControlBoardEntryService>().findAll(FindAllRequest{}));
        return std::any_of(entries.cbegin(), entries.cend(), [&](const ControlBoardEntrySimple &entry) {
            return entry.name == name && entry.address == address;
        });
    }
    QString heldRemoteName() const
    {
        const std::optional<Memory> &memory = flow->document()->memory();
        return memory && memory->remotes && !memory->remotes->isEmpty() ? memory->remotes->first().name : QString();
    }
    // The learnt remote in the receiver's first place and in the memory stored:
    // nothing is left unwritten.
    bool memoryWritten() const
    {
        const std::optional<QList<Remote>> stored =
            runTask(serviceLocator().get<MemoryService>().findOne(flowMemory)).remotes;
        return MemorySlotRecord::fromBytes(receiver->slot(0)).code == 100u && stored && stored->size() == 1 &&
               stored->first().code == QLatin1String("100") && !flow->document()->hasUnwrittenChanges();
    }
    static QLineEdit *lineEditOf(QWidget *screen, const char *name)
    {
        const auto *field = screen ? screen->findChild<CustomTextField *>(QLatin1String(name)) : nullptr;
        return field ? field->lineEdit() : nullptr;
    }

    void pictures(const QString &name)
    {
        for (const QSize size : {QSize(390, 696), QSize(1280, 800)}) {
            router->view()->resize(size);
            ASSERT_TRUE(test::settleForPicture(router->view()));
            for (const QLabel *label : router->view()->findChildren<QLabel *>()) {
                if (label->isVisible() && label->wordWrap())
                    EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                        << label->text().toStdString() << " is cut at " << size.width();
            }
            ASSERT_TRUE(router->view()->grab().save(
                QStringLiteral("%1/%2_%3.png").arg(screenshotDir(), name).arg(size.width())));
        }
        router->view()->resize(390, 696);
        ASSERT_TRUE(test::settleForPicture(router->view()));
    }

    test::CloudDouble cloud;
    std::unique_ptr<test::SimulatedBluetooth> ble;
    std::shared_ptr<test::FakeScreenWakeLock> wakeLock;
    std::unique_ptr<AppRouter> router;
    std::shared_ptr<std::optional<std::optional<int>>> countAnswer;
    std::unique_ptr<test::SimulatedReceiverMemory> receiver;
    std::shared_ptr<MemoryConfigurationFlow> flow;
    qint64 flowMemory = 0;
    test::EnglishTexts englishTexts;
};

// Each form takes the keyboard in its first field as it opens, Tab moves on,
// Space chooses, Enter does its main action, and a refusal puts the keyboard
// back in the field to mend.
TEST_F(FormsKeyboardTest, EveryFormIsFilledAndSubmittedFromTheKeyboard)
{
    const qint64 entry = storeEntry(QStringLiteral("Gate 1"));
    const qint64 memory = storeMemory(QStringLiteral("Garage north"));
    const ControlBoardModel model =
        runTask(serviceLocator().get<ControlBoardModelService>().findOneByBoardId(kBoardId));
    const auto entryName = [this] { return screen<ControlBoardsEntriesEditScreen>()->nameField(); };
    const auto memoryName = [this] { return screen<MemoriesEditScreen>()->nameField(); };
    const auto password = [this] { return router->currentScreen()->findChild<CustomTextField *>("password"); };
    const auto count = [this] { return dialog<AddVirtualRemotesDialog>()->countField(); };
    const auto search = [this] { return screen<ControlBoardsEntriesListScreen>()->findChild<SearchField *>(); };
    const auto resetCode = [this] {
        cloud.state().auth.addAccount(kEmail, QStringLiteral("old secret"));
        cloud.state().auth.resetCodes.insert(QStringLiteral("reset-code"), kEmail);
    };
    const auto noNewAccount = [this] {
        cloud.state().auth.accounts.remove(kNewAccount);
        cloud.state().users.removeIf([](const QJsonObject &user) { return user.value("email") == kNewAccount; });
    };
    const Qt::Key tab = Qt::Key_Tab;
    const Qt::Key space = Qt::Key_Space;
    const Qt::Key enter = Qt::Key_Return;
    const struct {
        const char *form;
        std::function<void()> open;
        // What the user does, in order, where the keyboard is at each step.
        QList<Step> steps;
        const char *expected;
        std::function<bool()> holds;
    } cases[] = {
        {"welcome",
         [&] { open({WelcomeRoute()}); },
         {enter},
         "goes on to the sign-in",
         [&] { return showing(LoginRoute::name); }},
        {"saved board entries list",
         [&] { open({ControlBoardsEntriesListRoute()}); },
         {QStringLiteral("Gat")},
         "the search holds what was typed",
         [&] { return search() && search()->lineEdit()->text() == "Gat" && search()->lineEdit()->hasFocus(); }},
        {"board entry edit",
         [&] {
             open({HomeRoute(), ControlBoardsEntriesEditRoute(static_cast<int>(entry))});
         },
         {QStringLiteral("North gate"), enter},
         "the typed name replaces the old one and is saved",
         [&] { return showing(HomeRoute::name) && this->entryName(entry) == "North gate"; }},
        {"board entry edit",
         [&] {
             open({HomeRoute(), ControlBoardsEntriesEditRoute(static_cast<int>(entry))});
         },
         {Qt::Key_Backspace, enter},
         "an empty name is refused, the keyboard stays in it",
         [&] { return screen<ControlBoardsEntriesEditScreen>() && refusedIn(entryName()); }},
        {"memory edit",
         [&] {
             open({HomeRoute(), MemoriesEditRoute(static_cast<int>(memory))});
         },
         {QStringLiteral("Garage south"), enter},
         "the typed name replaces the old one and is saved",
         [&] { return showing(HomeRoute::name) && this->memoryName(memory) == "Garage south"; }},
        {"memory edit",
         [&] {
             open({HomeRoute(), MemoriesEditRoute(static_cast<int>(memory))});
         },
         {Qt::Key_Backspace, enter},
         "an empty name is refused, the keyboard stays in it",
         [&] { return screen<MemoriesEditScreen>() && refusedIn(memoryName()); }},
        {"parameter editor",
         [&] {
             openOverSummary([&](const DeviceVisit &visit) {
                 return ControlBoardsConfigurationParamsEditRoute(visit, workingTime());
             });
         },
         {QStringLiteral("45"), enter},
         "the typed value replaces the old one and is written",
         [&] { return workingTimeOnTheBoard() == 45; }},
        {"dip switches",
         [&] {
             openOverSummary([&](const DeviceVisit &visit) {
                 return ControlBoardsConfigurationDipSwitchesRoute(model.settings.dipSwitches.constFirst(), visit);
             });
         },
         {tab, tab, space, enter},
         "the switch turned off is written",
         [&] { return wordOneOnTheBoard() == 0x000c; }},
        {"output editor",
         [&] {
             openOverSummary([&](const DeviceVisit &visit) {
                 return ControlBoardsConfigurationOutputsEditRoute(visit, model.settings.outputs.constFirst(), 0);
             });
         },
         {tab, tab, tab, tab, space, enter},
         "the option chosen is written",
         [&] { return wordOneOnTheBoard() == 0x0005; }},
        {"save configuration",
         [&] { openOverSummary([](const DeviceVisit &visit) { return ControlBoardsConfigurationSaveRoute(visit); }); },
         {QStringLiteral("North gate"), tab, QStringLiteral("Via Po 2"), enter},
         "the board's configuration is stored under the typed name and address",
         [&] { return entryStored("North gate", "Via Po 2"); }},
        {"board password",
         [&] {
             openOverSummary(
                 [](const DeviceVisit &visit) { return ControlBoardsConfigurationSetPasswordRoute(visit); });
         },
         {QStringLiteral("abc123"), enter},
         "asks before writing the new password",
         [&] { return dialog<ConfirmDialog>() != nullptr; }},
        {"board password",
         [&] {
             openOverSummary(
                 [](const DeviceVisit &visit) { return ControlBoardsConfigurationSetPasswordRoute(visit); });
         },
         {QStringLiteral("abc"), enter},
         "a short password is refused, the keyboard stays in it",
         [&] { return dialog<ConfirmDialog>() == nullptr && refusedIn(password()); }},
        {"remote edit",
         [&] {
             openInMemoryFlow([](const DeviceVisit &visit) {
                 return MemoryConfigurationRemotesEditRoute(visit, gateRemote(QStringLiteral("100"), "Gate"), 0);
             });
         },
         {QStringLiteral("Front gate"), enter},
         "the typed name goes into the memory",
         [&] { return showing(MemoryConfigurationOperationChoiceRoute::name) && heldRemoteName() == "Front gate"; }},
        {"write summary",
         [&] { openWriteSummary(); },
         {enter, tab, enter},
         "asked and confirmed, the memory is written to the receiver and stored",
         [&] { return showing(MemoryConfigurationOperationChoiceRoute::name) && memoryWritten(); }},
        {"reset password",
         [&] {
             resetCode();
             open({ResetPasswordRoute(QStringLiteral("reset-code"))});
         },
         {QStringLiteral("new secret"), tab, QStringLiteral("new secret"), enter},
         "the new password is sent with its confirmation",
         [&] { return cloud.state().auth.accounts.value(kEmail).password == "new secret"; }},
        {"registration",
         [&] {
             noNewAccount();
             open({RegisterRoute()});
         },
         {kNewAccount, tab, QStringLiteral("Bea Srl"), tab, tab, QStringLiteral("bea secret"), tab,
          QStringLiteral("bea secret"), tab, space, enter},
         "the account is registered with the typed password",
         [&] {
             return showing(EmailSentRoute::name) &&
                    cloud.state().auth.accounts.value(kNewAccount).password == "bea secret";
         }},
        {"registration",
         [&] {
             noNewAccount();
             open({RegisterRoute()});
         },
         {kNewAccount, tab, QStringLiteral("Bea Srl"), tab, tab, QStringLiteral("bea secret"), tab,
          QStringLiteral("bea secret"), enter},
         "without the consent it is refused: the box takes the keyboard and shows with its message",
         [&] {
             const auto *consent = router->currentScreen()->findChild<CustomCheckboxField *>("dataConsent");
             const auto *message = consent ? consent->findChild<QLabel *>(QStringLiteral("error")) : nullptr;
             return consent && QApplication::focusWidget() == consent->box() && consent->errorText() &&
                    wholeInView(consent->box()) && wholeInView(message) &&
                    !cloud.state().auth.accounts.contains(kNewAccount);
         }},
        {"virtual remotes dialog",
         [&] { openDialog(); },
         {QStringLiteral("3"), enter},
         "answers the typed count",
         [&] { return *countAnswer == std::optional<int>(3); }},
        {"virtual remotes dialog",
         [&] { openDialog(); },
         {QStringLiteral("0"), enter},
         "a count under one is refused, the keyboard stays in it",
         [&] { return !countAnswer->has_value() && refusedIn(count()); }},
        {"virtual remotes dialog",
         [&] { openDialog(); },
         {QStringLiteral("0"), tab, tab, space},
         "Insert pressed from the keyboard refuses and gives the keyboard back to the count",
         [&] { return !countAnswer->has_value() && refusedIn(count()); }},
        {"virtual remotes dialog",
         [&] { openDialog(); },
         {QStringLiteral("99"), enter, Qt::Key_Backspace, Qt::Key_Backspace, QStringLiteral("5")},
         "the refusal of a count over the limit goes as the count is mended",
         [&] { return !countAnswer->has_value() && typingGoesTo(count()) && !count()->errorText(); }},
    };
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("it")}) {
        Translations::instance().setTable(language, test::bundledTable(language));
        int row = 0;
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.form) + ": " + c.expected + " " + language.toStdString());
            const QString name = QStringLiteral("keyboard_%1_%2_%3")
                                     .arg(QString::fromLatin1(c.form).replace(u' ', u'_'))
                                     .arg(++row)
                                     .arg(language);
            c.open();
            ASSERT_FALSE(HasFatalFailure());
            // A form's data, and with it its fields, may come a moment after it shows.
            const auto *firstKey = std::get_if<Qt::Key>(&c.steps.constFirst());
            const bool typesInAField = !firstKey || *firstKey == Qt::Key_Backspace;
            const bool taken = waitUntil([typesInAField] {
                return typesInAField ? qobject_cast<QLineEdit *>(QApplication::focusWidget()) != nullptr
                                     : QApplication::focusWidget() != nullptr;
            });
            EXPECT_TRUE(taken) << "no field of the form takes the keyboard";
            if (!taken) {
                router.reset();
                continue;
            }
            for (qsizetype i = 0; i < c.steps.size(); ++i) {
                const Step &step = c.steps.at(i);
                // The form as filled in, just before it is finished.
                if (i == c.steps.size() - 1 && std::holds_alternative<Qt::Key>(step))
                    pictures(name + QStringLiteral("_typed"));
                if (const auto *text = std::get_if<QString>(&step))
                    QTest::keyClicks(QApplication::focusWidget(), *text);
                else
                    QTest::keyClick(QApplication::focusWidget(), std::get<Qt::Key>(step));
                // A dialog a key opened takes the keyboard before the next key.
                QCoreApplication::processEvents();
            }
            if (std::holds_alternative<QString>(c.steps.constLast()))
                pictures(name + QStringLiteral("_typed"));
            EXPECT_TRUE(waitUntil(c.holds)) << c.expected << " (on " << router->currentRouteName().toStdString() << ")";
            if (QString::fromLatin1(c.expected).contains(QLatin1String("refused")))
                pictures(name + QStringLiteral("_refused"));
            router.reset();
            flow.reset();
        }
    }
}

// Tab never stops on a password's eye and Enter never shows a password: from
// each form's first password, Tab goes round the whole form, and Enter back
// in the field refuses what is missing, every password still hidden.
TEST_F(FormsKeyboardTest, NoPasswordShowsInClearByTabOrEnter)
{
    const struct {
        const char *form;
        std::function<void()> open;
        QList<const char *> passwords; // the first is typed in
        QString route;
    } cases[] = {
        {"sign-in", [&] { open({LoginRoute()}); }, {"password"}, LoginRoute::name},
        {"registration", [&] { open({RegisterRoute()}); }, {"password", "confirmPassword"}, RegisterRoute::name},
        {"reset password",
         [&] { open({ResetPasswordRoute(QStringLiteral("reset-code"))}); },
         {"password", "confirmPassword"},
         ResetPasswordRoute::name},
        {"board password",
         [&] {
             openOverSummary(
                 [](const DeviceVisit &visit) { return ControlBoardsConfigurationSetPasswordRoute(visit); });
         },
         {"password"},
         ControlBoardsConfigurationSetPasswordRoute::name},
        {"write summary",
         [&] {
             openWriteSummary();
             flow->document()->chooseLock(MemoryConfigurationDocument::LockChoice::lock);
         },
         {"password"},
         MemoryConfigurationSummaryRoute::name},
    };
    const auto allHidden = [this](const QList<const char *> &names) {
        for (const char *name : names) {
            const QLineEdit *edit = lineEditOf(router->currentScreen(), name);
            if (!edit || edit->echoMode() != QLineEdit::Password)
                return false;
        }
        return true;
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.form);
        c.open();
        ASSERT_FALSE(HasFatalFailure());
        QLineEdit *first = lineEditOf(router->currentScreen(), c.passwords.constFirst());
        ASSERT_TRUE(first && waitUntil([first] { return first->isVisible(); }));
        first->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(first, QStringLiteral("abc"));

        int presses = 0;
        do {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            ASSERT_TRUE(QApplication::focusWidget());
            EXPECT_FALSE(qobject_cast<PasswordEyeButton *>(QApplication::focusWidget()))
                << "Tab stopped on an eye after " << presses;
            ASSERT_TRUE(allHidden(c.passwords));
        } while (QApplication::focusWidget() != first && ++presses < 40);
        ASSERT_EQ(QApplication::focusWidget(), first) << "Tab did not come round to the password";

        QTest::keyClick(first, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_TRUE(allHidden(c.passwords));
        EXPECT_EQ(router->currentRouteName(), c.route);
        EXPECT_EQ(dialog<ConfirmDialog>(), nullptr);
        router.reset();
        flow.reset();
    }
}

// Every form that edits stored data asks the same question before a change
// is dropped, with "Cancel" to stay; staying keeps what was typed, leaving
// stores nothing.
TEST_F(FormsKeyboardTest, EveryFormThatEditsStoredDataAsksTheSameQuestionBeforeDroppingAChange)
{
    const qint64 entry = storeEntry(QStringLiteral("Gate 1"));
    const qint64 memory = storeMemory(QStringLiteral("Garage north"));
    const struct {
        const char *form;
        std::function<void()> open;
        QString route;
        QString typed;
        std::function<bool()> unchanged;
    } cases[] = {
        {"memory_edit",
         [&] {
             open({HomeRoute(), MemoriesEditRoute(static_cast<int>(memory))});
         },
         MemoriesEditRoute::name, "Garage south", [&] { return memoryName(memory) == "Garage north"; }},
        {"board_entry_edit",
         [&] {
             open({HomeRoute(), ControlBoardsEntriesEditRoute(static_cast<int>(entry))});
         },
         ControlBoardsEntriesEditRoute::name, "North gate", [&] { return entryName(entry) == "Gate 1"; }},
        {"parameter_editor",
         [&] {
             openOverSummary([&](const DeviceVisit &visit) {
                 return ControlBoardsConfigurationParamsEditRoute(visit, workingTime());
             });
         },
         ControlBoardsConfigurationParamsEditRoute::name, "45", [&] { return workingTimeOnTheBoard() == 0x1e; }},
    };
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("it")}) {
        Translations::instance().setTable(language, test::bundledTable(language));
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.form) + " " + language.toStdString());
            c.open();
            ASSERT_FALSE(HasFatalFailure());
            // Its first field once the form shows what is stored.
            QLineEdit *field = nullptr;
            ASSERT_TRUE(waitUntil([&] {
                const auto *first = router->currentScreen()->findChild<CustomTextField *>();
                field = first && first->lineEdit()->isVisible() && !first->lineEdit()->text().isEmpty()
                            ? first->lineEdit()
                            : nullptr;
                return field != nullptr;
            }));
            QTest::mouseClick(field, Qt::LeftButton);
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(field, c.typed);
            const QString typed = field->text();
            QTest::keyClick(field, Qt::Key_Escape);
            ASSERT_TRUE(waitUntil([this] { return dialog<ConfirmDialog>() != nullptr; }))
                << "Escape dropped the change";
            ConfirmDialog *asking = dialog<ConfirmDialog>();
            EXPECT_EQ(asking->findChild<QLabel *>(QStringLiteral("dialogContent"))->text(),
                      kelvora::tr(QStringLiteral("miscellaneous.dialogs.confirm.subtitle.unsaved_changes")));
            EXPECT_EQ(asking->cancelButton()->label(), kelvora::tr(QStringLiteral("miscellaneous.buttons.cancel")));
            EXPECT_EQ(asking->confirmButton()->label(), kelvora::tr(QStringLiteral("miscellaneous.buttons.confirm")));
            pictures(QStringLiteral("leave_unsaved_%1_%2").arg(QString::fromLatin1(c.form), language));

            QTest::mouseClick(dialog<ConfirmDialog>()->cancelButton(), Qt::LeftButton);
            ASSERT_TRUE(waitUntil([this] { return dialog<ConfirmDialog>() == nullptr; }));
            // The answer reaches its asker from the event loop.
            QCoreApplication::processEvents();
            EXPECT_EQ(router->currentRouteName(), c.route);
            EXPECT_EQ(field->text(), typed);

            // The bar's back arrow asks the same.
            QTest::mouseClick(router->currentScreen()->findChild<BaseSecondaryAppBar *>()->backButton(),
                              Qt::LeftButton);
            ASSERT_TRUE(waitUntil([this] { return dialog<ConfirmDialog>() != nullptr; }));
            QTest::mouseClick(dialog<ConfirmDialog>()->confirmButton(), Qt::LeftButton);
            EXPECT_TRUE(waitUntil([&] { return router->isIdle() && router->currentRouteName() != c.route; }))
                << "still on " << router->currentRouteName().toStdString();
            EXPECT_TRUE(c.unchanged());
            router.reset();
        }
    }
}

// Closing the window over a form whose typed content is meant to be saved,
// sent or written asks the question the forms ask before a change is dropped:
// "Cancel" keeps the window and what was typed, the other answer closes it. A
// sign-in or a search closes at once.
TEST_F(FormsKeyboardTest, ClosingTheWindowOverTypedContentAsksTheQuestionOfTheForms)
{
    const qint64 entry = storeEntry(QStringLiteral("Gate 1"));
    const struct {
        const char *form;
        std::function<void()> open;
        bool asks;
    } cases[] = {
        {"save_configuration",
         [&] { openOverSummary([](const DeviceVisit &visit) { return ControlBoardsConfigurationSaveRoute(visit); }); },
         true},
        {"registration", [&] { open({RegisterRoute()}); }, true},
        {"board_password",
         [&] {
             openOverSummary(
                 [](const DeviceVisit &visit) { return ControlBoardsConfigurationSetPasswordRoute(visit); });
         },
         true},
        {"board_entry_edit",
         [&] {
             open({HomeRoute(), ControlBoardsEntriesEditRoute(static_cast<int>(entry))});
             ASSERT_TRUE(waitUntil([&] {
                 const auto *edit = screen<ControlBoardsEntriesEditScreen>();
                 return edit && !edit->nameField()->text().isEmpty();
             }));
         },
         true},
        {"sign_in", [&] { open({LoginRoute()}); }, false},
        {"search", [&] { open({ControlBoardsEntriesListRoute()}); }, false},
    };
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("it")}) {
        Translations::instance().setTable(language, test::bundledTable(language));
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.form) + " " + language.toStdString());
            c.open();
            ASSERT_FALSE(HasFatalFailure());
            QLineEdit *typed = nullptr;
            ASSERT_TRUE(waitUntil([&] {
                typed = qobject_cast<QLineEdit *>(QApplication::focusWidget());
                return typed && typed->isVisible();
            })) << "no field takes the keyboard";
            QTest::keyClicks(typed, QStringLiteral("North gate"));
            const QString text = typed->text();
            QWidget *window = router->view();
            new WindowCloseGuard(window, router.get(), nullptr);

            if (!c.asks) {
                EXPECT_TRUE(window->close()) << "asked";
                EXPECT_EQ(dialog<ConfirmDialog>(), nullptr);
                router.reset();
                continue;
            }
            EXPECT_FALSE(window->close()) << "closed without a question";
            if (!waitUntil([this] { return dialog<ConfirmDialog>() != nullptr; })) {
                ADD_FAILURE() << "no question";
                router.reset();
                continue;
            }
            EXPECT_EQ(dialog<ConfirmDialog>()->findChild<QLabel *>(QStringLiteral("dialogContent"))->text(),
                      kelvora::tr(QStringLiteral("miscellaneous.dialogs.confirm.subtitle.unsaved_changes")));
            pictures(QStringLiteral("close_unsaved_%1_%2").arg(QString::fromLatin1(c.form), language));
            QTest::mouseClick(dialog<ConfirmDialog>()->cancelButton(), Qt::LeftButton);
            ASSERT_TRUE(waitUntil([this] { return dialog<ConfirmDialog>() == nullptr; }));
            QCoreApplication::processEvents();
            EXPECT_TRUE(window->isVisible());
            EXPECT_EQ(typed->text(), text);

            EXPECT_FALSE(window->close());
            ASSERT_TRUE(waitUntil([this] { return dialog<ConfirmDialog>() != nullptr; }));
            QTest::mouseClick(dialog<ConfirmDialog>()->confirmButton(), Qt::LeftButton);
            EXPECT_TRUE(waitUntil([window] { return !window->isVisible(); }));
            router.reset();
        }
    }
}

} // namespace
} // namespace kelvora
