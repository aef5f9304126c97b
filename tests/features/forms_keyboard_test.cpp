#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "app/routing/route_screens.h"
#include "core/config/env.h"
#include "core/extensions/string_extensions.h"
#include "core/platform/screen_wake_lock.h"
#include "core/presentation/widgets/base_secondary_app_bar.h"
#include "core/presentation/widgets/confirm_dialog.h"
#include "core/presentation/widgets/custom_action_button.h"
#include "core/presentation/widgets/custom_back_button.h"
#include "core/presentation/widgets/custom_text_field.h"
#include "core/presentation/widgets/search_field.h"
#include "core/routing/app_router.h"
#include "core/utils/async.h"
#include "features/control_boards_configuration/board_configuration_support.h"
#include "features/control_boards_configuration/presentation/control_boards_configuration_routes.h"
#include "features/control_boards_configuration/presentation/screens/control_boards_configuration_params_edit_screen.h"
#include "features/control_boards_configuration/presentation/screens/control_boards_configuration_summary_screen.h"
#include "features/control_boards_entries/presentation/screens/control_boards_entries_edit_screen.h"
#include "features/control_boards_entries/presentation/screens/control_boards_entries_list_screen.h"
#include "features/memories/presentation/screens/memories_edit_screen.h"
#include "features/memory_configuration/presentation/widgets/add_virtual_remotes_dialog.h"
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
#include "support/test_fixture.h"

namespace kelvora {
namespace {

using test::runTask;
using test::waitUntil;
using Type = BluetoothCharacteristicType;

const QString kBoardId = QStringLiteral("12.3");
// Byte 6 holds 0x1e.
const QByteArray kBank = QByteArray::fromHex("00000d00a3211e000201");

ControlBoardParameter workingTime()
{
    ControlBoardParameter param;
    param.text.short_ = QStringLiteral("Working time");
    param.text.long_ = QStringLiteral("How long the motor runs");
    param.accessIndex = 6;
    param.data = {DataType::byte, QStringLiteral("s"), 0, 120};
    return param;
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
        EXPECT_TRUE(waitUntil([this] { return !ble->board->isBusy() && !ble->board->isConnected(); }));
        ScreenWakeLock::setInstance(nullptr);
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
    qint64 storeMemory(const QString &name)
    {
        Memory memory;
        memory.name = name;
        memory.memoryType = runTask(serviceLocator().get<MemoryTypeService>().findOneBySize(30));
        memory.user = runTask(serviceLocator().get<UserService>().findMe());
        memory.remotes = QList<Remote>{};
        return runTask(serviceLocator().get<MemoryService>().create(memory));
    }
    QString memoryName(qint64 id) { return runTask(serviceLocator().get<MemoryService>().findOne(id)).name; }
    int workingTimeOnTheBoard() const { return static_cast<quint8>(ble->board->value(Type::cbParameters).at(6)); }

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
    test::EnglishTexts englishTexts;
};

// Each form takes the keyboard in its first field as it opens, Enter does its
// main action, and a refusal puts the keyboard back in the field to mend.
TEST_F(FormsKeyboardTest, EveryFormIsFilledAndSubmittedFromTheKeyboard)
{
    const qint64 entry = storeEntry(QStringLiteral("Gate 1"));
    const qint64 memory = storeMemory(QStringLiteral("Garage north"));
    const auto entryName = [this] { return screen<ControlBoardsEntriesEditScreen>()->nameField(); };
    const auto memoryName = [this] { return screen<MemoriesEditScreen>()->nameField(); };
    const auto password = [this] { return router->currentScreen()->findChild<CustomTextField *>("password"); };
    const auto count = [this] { return dialog<AddVirtualRemotesDialog>()->countField(); };
    const auto search = [this] { return screen<ControlBoardsEntriesListScreen>()->findChild<SearchField *>(); };
    const struct {
        const char *form;
        std::function<void()> open;
        // Typed where the keyboard is, then these keys pressed where it is then.
        QString typed;
        QList<Qt::Key> keys;
        const char *expected;
        std::function<bool()> holds;
    } cases[] = {
        {"welcome",
         [&] { open({WelcomeRoute()}); },
         {},
         {Qt::Key_Return},
         "goes on to the sign-in",
         [&] { return showing(LoginRoute::name); }},
        {"saved board entries list",
         [&] { open({ControlBoardsEntriesListRoute()}); },
         "Gat",
         {},
         "the search holds what was typed",
         [&] { return search() && search()->lineEdit()->text() == "Gat" && search()->lineEdit()->hasFocus(); }},
        {"board entry edit",
         [&] {
             open({HomeRoute(), ControlBoardsEntriesEditRoute(static_cast<int>(entry))});
         },
         "North gate",
         {Qt::Key_Return},
         "the typed name replaces the old one and is saved",
         [&] { return showing(HomeRoute::name) && this->entryName(entry) == "North gate"; }},
        {"board entry edit",
         [&] {
             open({HomeRoute(), ControlBoardsEntriesEditRoute(static_cast<int>(entry))});
         },
         {},
         {Qt::Key_Backspace, Qt::Key_Return},
         "an empty name is refused, the keyboard stays in it",
         [&] { return screen<ControlBoardsEntriesEditScreen>() && refusedIn(entryName()); }},
        {"memory edit",
         [&] {
             open({HomeRoute(), MemoriesEditRoute(static_cast<int>(memory))});
         },
         "Garage south",
         {Qt::Key_Return},
         "the typed name replaces the old one and is saved",
         [&] { return showing(HomeRoute::name) && this->memoryName(memory) == "Garage south"; }},
        {"memory edit",
         [&] {
             open({HomeRoute(), MemoriesEditRoute(static_cast<int>(memory))});
         },
         {},
         {Qt::Key_Backspace, Qt::Key_Return},
         "an empty name is refused, the keyboard stays in it",
         [&] { return screen<MemoriesEditScreen>() && refusedIn(memoryName()); }},
        {"parameter editor",
         [&] {
             openOverSummary([&](const DeviceVisit &visit) {
                 return ControlBoardsConfigurationParamsEditRoute(visit, workingTime());
             });
         },
         "45",
         {Qt::Key_Return},
         "the typed value replaces the old one and is written",
         [&] { return workingTimeOnTheBoard() == 45; }},
        {"board password",
         [&] {
             openOverSummary(
                 [](const DeviceVisit &visit) { return ControlBoardsConfigurationSetPasswordRoute(visit); });
         },
         "abc123",
         {Qt::Key_Return},
         "asks before writing the new password",
         [&] { return dialog<ConfirmDialog>() != nullptr; }},
        {"board password",
         [&] {
             openOverSummary(
                 [](const DeviceVisit &visit) { return ControlBoardsConfigurationSetPasswordRoute(visit); });
         },
         "abc",
         {Qt::Key_Return},
         "a short password is refused, the keyboard stays in it",
         [&] { return dialog<ConfirmDialog>() == nullptr && refusedIn(password()); }},
        {"virtual remotes dialog",
         [&] { openDialog(); },
         "3",
         {Qt::Key_Return},
         "answers the typed count",
         [&] { return *countAnswer == std::optional<int>(3); }},
        {"virtual remotes dialog",
         [&] { openDialog(); },
         "0",
         {Qt::Key_Return},
         "a count under one is refused, the keyboard stays in it",
         [&] { return !countAnswer->has_value() && refusedIn(count()); }},
        {"virtual remotes dialog",
         [&] { openDialog(); },
         "0",
         {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Space},
         "Insert pressed from the keyboard refuses and gives the keyboard back to the count",
         [&] { return !countAnswer->has_value() && refusedIn(count()); }},
    };
    for (const QString language : {QStringLiteral("en"), QStringLiteral("it")}) {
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
            const bool typesInAField = !c.typed.isEmpty() || c.keys.contains(Qt::Key_Backspace);
            const bool taken = waitUntil([typesInAField] {
                return typesInAField ? qobject_cast<QLineEdit *>(QApplication::focusWidget()) != nullptr
                                     : QApplication::focusWidget() != nullptr;
            });
            EXPECT_TRUE(taken) << "no field of the form takes the keyboard";
            if (!taken) {
                router.reset();
                continue;
            }
            if (!c.typed.isEmpty())
                QTest::keyClicks(QApplication::focusWidget(), c.typed);
            pictures(name + QStringLiteral("_typed"));
            for (const Qt::Key key : c.keys)
                QTest::keyClick(QApplication::focusWidget(), key);
            EXPECT_TRUE(waitUntil(c.holds)) << c.expected << " (on " << router->currentRouteName().toStdString() << ")";
            if (QString::fromLatin1(c.expected).contains(QLatin1String("refused")))
                pictures(name + QStringLiteral("_refused"));
            router.reset();
        }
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
    for (const QString language : {QStringLiteral("en"), QStringLiteral("it")}) {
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

} // namespace
} // namespace kelvora
