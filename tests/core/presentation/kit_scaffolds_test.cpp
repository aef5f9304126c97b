/*
 * Drives screens built from the kit's scaffolds through an AppRouter whose view is shown at 390 by
 * 696. Every route in the route table maps to a simple screen. The home, memories and control
 * boards routes get a BasePrimaryScreen with a primary app bar; every other route gets a
 * BaseSecondaryScreen with a text field, a Write button and a Save action. Tests push or replace
 * routes, wait with settle() until the router is idle on the expected stack, then check the menu,
 * focus order, back handling, busy state, headings and the confirm dialog. PinSheetTest opens a
 * PasswordBottomSheet over the home screen and counts its success and pop callbacks in outcome.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTest>
#include <QVBoxLayout>

#include "core/extensions/string_extensions.h"
#include "core/platform/app_links.h"
#include "core/presentation/base/base_loading_screen.h"
#include "core/presentation/base/base_primary_screen.h"
#include "core/presentation/base/base_secondary_screen.h"
#include "core/presentation/base/tap_outside_focus.h"
#include "core/presentation/widgets/action_list.h"
#include "core/presentation/widgets/base_heading.h"
#include "core/presentation/widgets/base_primary_app_bar.h"
#include "core/presentation/widgets/base_secondary_app_bar.h"
#include "core/presentation/widgets/breadcrumb.h"
#include "core/presentation/widgets/confirm_dialog.h"
#include "core/presentation/widgets/custom_action_button.h"
#include "core/presentation/widgets/custom_back_button.h"
#include "core/presentation/widgets/custom_menu.h"
#include "core/presentation/widgets/custom_primary_button.h"
#include "core/presentation/widgets/custom_text_field.h"
#include "core/presentation/widgets/password_bottom_sheet.h"
#include "core/routing/app_router.h"
#include "core/utils/async.h"
#include "support/english_texts.h"
#include "support/pictures.h"
#include "support/run_task.h"
#include "support/screen_support.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

using test::waitUntil;

// Screens built on the kit behind a router without guards.
class KitScaffoldsTest : public test::KelvoraTest {
protected:
    void SetUp() override
    {
        KelvoraTest::SetUp();
        // Drains links left pending by earlier tests so the new router does not act on them.
        AppLinks::instance().takePendingLinks();
        AppRouter::Options options = test::routerOptions();
        // Each route name is copied into the factory lambda, so the lambda still knows which
        // screen to build after the loop variable is gone.
        for (const RouteDefinition &def : appRouteTable(BuildVariant::current)) {
            const QString name = def.name;
            options.screens.insert(name, [name](const PageRouteInfo &) -> QWidget * {
                // The three top-level destinations get a primary screen whose bar's boolean
                // argument is true for all of them but home.
                if (name == HomeRoute::name || name == MemoriesListRoute::name ||
                    name == ControlBoardsEntriesListRoute::name) {
                    auto *screen = new BasePrimaryScreen(new BasePrimaryAppBar(name, name != HomeRoute::name),
                                                         new QLabel(name), QMargins(16, 16, 16, 16));
                    screen->setObjectName(name);
                    return screen;
                }
                // The focus-order, busy and focus-ring tests rely on exactly these controls: a
                // text field followed by a Write button in the body, and Save in the app bar.
                auto *field = new CustomTextField(QStringLiteral("name"));
                auto *body = new QWidget;
                auto *column = new QVBoxLayout(body);
                column->addWidget(field);
                column->addWidget(new CustomPrimaryButton(QStringLiteral("Write"), body));
                auto *screen = new BaseSecondaryScreen(
                    new BaseSecondaryAppBar(true, new CustomActionButton(QStringLiteral("Save"))),
                    new BaseHeading(name, QStringLiteral("subtitle")), body);
                screen->setObjectName(name);
                return screen;
            });
        }
        // Without animation, settle() only has to wait for the router to become idle.
        options.animated = false;
        options.links = &AppLinks::instance();
        // showRouter fills the fixture's router and shows its view at 390 by 696; SetUp stops here
        // if that fails.
        ASSERT_TRUE(test::showRouter(router, options, {390, 696}));
    }

    void TearDown() override
    {
        router.reset();
        KelvoraTest::TearDown();
    }

    // Succeeds only when the router is idle and its route names equal stack exactly and in order,
    // so a matching stack in the middle of a transition does not count.
    bool settle(QStringList stack)
    {
        return waitUntil([&] { return router->isIdle() && router->stackRouteNames() == stack; });
    }

    // The menu is looked up anew on every call and is null once destroyed; tests wait on that null
    // to know the menu has closed.
    CustomMenu *menu() const { return router->view()->findChild<CustomMenu *>(QStringLiteral("customMenu")); }

    // Only primary screens carry a BasePrimaryAppBar, so calling this with a secondary screen on
    // top fails the first assertion.
    void openMenu()
    {
        auto *bar = router->currentScreen()->findChild<BasePrimaryAppBar *>();
        ASSERT_NE(bar, nullptr);
        QTest::mouseClick(bar->menuButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return menu() && menu()->isVisible(); }));
    }

    // Picks an entry such as menuSettings by keyboard, giving it tab-reason focus and pressing
    // Return, rather than clicking it.
    void choose(const QString &entry)
    {
        auto *tile = menu()->findChild<ActionListTile *>(entry);
        ASSERT_NE(tile, nullptr) << entry.toStdString();
        tile->setFocus(Qt::TabFocusReason);
        QTest::keyClick(tile, Qt::Key_Return);
    }

    std::unique_ptr<AppRouter> router;
};

TEST_F(KitScaffoldsTest, MenuOpensOverTheWholeWindowAndLeadsToTheDestinations)
{
    router->replaceAll({HomeRoute()});
    ASSERT_TRUE(settle({HomeRoute::name}));
    openMenu();
    // The menu covers the router's whole view, not only the area of the screen under it.
    EXPECT_EQ(menu()->geometry(), router->view()->rect());
    ASSERT_EQ(menu()->list()->tiles().size(), 4);

    // The screen under the menu is the chosen one: nothing happens.
    choose(QStringLiteral("menuHomePage"));
    // The menu stays visible for 20 ms, and the stack below does not change.
    EXPECT_TRUE(test::holdsFor(std::chrono::milliseconds(20), [&] { return menu() && menu()->isVisible(); }));
    EXPECT_EQ(router->stackRouteNames(), QStringList{HomeRoute::name});

    choose(QStringLiteral("menuMemories"));
    ASSERT_TRUE(settle({HomeRoute::name, MemoriesListRoute::name}));
    // Choosing another destination pushes it and closes the menu, leaving no modal in the view.
    ASSERT_TRUE(waitUntil([&] { return !menu(); }));
    EXPECT_EQ(router->view()->topModal(), nullptr);

    openMenu();
    // With memories already on top, choosing memories again keeps the menu open; control boards
    // then pushes on top of memories.
    choose(QStringLiteral("menuMemories"));
    EXPECT_TRUE(test::holdsFor(std::chrono::milliseconds(20), [&] { return menu() != nullptr; }));
    choose(QStringLiteral("menuControlBoards"));
    ASSERT_TRUE(settle({HomeRoute::name, MemoriesListRoute::name, ControlBoardsEntriesListRoute::name}));
}

TEST_F(KitScaffoldsTest, SettingsOpensAboveTheMenuWhichStaysOpenBelowIt)
{
    router->replaceAll({HomeRoute()});
    ASSERT_TRUE(settle({HomeRoute::name}));
    openMenu();
    QPointer<CustomMenu> opened = menu();
    choose(QStringLiteral("menuSettings"));
    ASSERT_TRUE(settle({HomeRoute::name, SettingsRoute::name}));
    // The same menu, still in the stack under the settings screen, covered by it.
    EXPECT_EQ(menu(), opened);
    // The hidden menu is still the top modal, and the settings screen covers the whole view
    // starting at its origin.
    EXPECT_EQ(router->view()->topModal(), opened);
    EXPECT_FALSE(opened->isVisible());
    QWidget *settings = router->currentScreen();
    ASSERT_TRUE(waitUntil([&] { return settings->isVisible(); }));
    EXPECT_EQ(settings->mapTo(router->view(), QPoint(0, 0)), QPoint(0, 0));
    EXPECT_EQ(settings->size(), router->view()->size());
    // Keyboard: Tab goes round the settings screen only.
    auto *bar = settings->findChild<BaseSecondaryAppBar *>();
    ASSERT_TRUE(waitUntil([&] { return bar->isBackShown(); }));
    bar->backButton()->setFocus(Qt::TabFocusReason);
    // Six presses are more than the four controls the settings screen has, so focus must wrap
    // within the screen rather than reach the hidden menu.
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_TRUE(settings->isAncestorOf(QApplication::focusWidget()));
    }

    // Its own back button reveals the menu again, with the focus on the entry it left from.
    QTest::mouseClick(bar->backButton(), Qt::LeftButton);
    ASSERT_TRUE(settle({HomeRoute::name}));
    ASSERT_TRUE(waitUntil([&] { return opened && opened->isVisible(); }));
    EXPECT_EQ(menu(), opened);
    EXPECT_EQ(opened->geometry(), router->view()->rect());
    // Focus comes back to menuSettings, the entry the menu was left from.
    EXPECT_EQ(QApplication::focusWidget(), opened->findChild<ActionListTile *>(QStringLiteral("menuSettings")));

    // The menu's back button closes it.
    auto *menuBar = menu()->findChild<BaseSecondaryAppBar *>();
    ASSERT_TRUE(menuBar->isBackShown());
    // The menu's back button shows the translated back label.
    EXPECT_EQ(menuBar->backButton()->labelText(), kelvora::tr(QStringLiteral("miscellaneous.buttons.back")));
    QTest::mouseClick(menuBar->backButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !menu(); }));
    EXPECT_EQ(router->stackRouteNames(), QStringList{HomeRoute::name});
    // Closing the menu leaves home alone with nothing to pop, so the menu never added a route to
    // the stack.
    EXPECT_FALSE(router->canPop());
}

TEST_F(KitScaffoldsTest, TabStaysInTheOpenMenuAndEscapeClosesIt)
{
    router->replaceAll({HomeRoute()});
    ASSERT_TRUE(settle({HomeRoute::name}));
    openMenu();
    QWidget *home = router->currentScreen();
    QStringList visited;
    // Twelve presses go more than twice round the menu's five stops. Each stop is recorded once,
    // in the order it is first reached.
    for (int i = 0; i < 12; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *focus = QApplication::focusWidget();
        ASSERT_TRUE(menu()->isAncestorOf(focus)) << focus->objectName().toStdString();
        EXPECT_FALSE(home->isAncestorOf(focus));
        if (!visited.contains(focus->objectName()))
            visited << focus->objectName();
    }
    // Back button, then the four entries in order, and round again.
    EXPECT_EQ(visited, (QStringList{QStringLiteral("backButton"), QStringLiteral("menuHomePage"),
                                    QStringLiteral("menuControlBoards"), QStringLiteral("menuMemories"),
                                    QStringLiteral("menuSettings")}));
    // Escape closes the menu without changing the route stack.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !menu(); }));
    EXPECT_EQ(router->stackRouteNames(), QStringList{HomeRoute::name});
}

TEST_F(KitScaffoldsTest, ReplacingTheWholeStackClosesAMenuUnderAScreen)
{
    router->replaceAll({HomeRoute()});
    ASSERT_TRUE(settle({HomeRoute::name}));
    openMenu();
    choose(QStringLiteral("menuSettings"));
    ASSERT_TRUE(settle({HomeRoute::name, SettingsRoute::name}));
    ASSERT_NE(menu(), nullptr);
    // Replacing the stack also removes the menu that was still under the settings screen, and the
    // new screen is left visible with no modal.
    router->replaceAll({MemoriesListRoute()});
    ASSERT_TRUE(settle({MemoriesListRoute::name}));
    ASSERT_TRUE(waitUntil([&] { return !menu(); }));
    EXPECT_EQ(router->view()->topModal(), nullptr);
    EXPECT_TRUE(router->currentScreen()->isVisible());
}

TEST_F(KitScaffoldsTest, SecondaryBarShowsBackOnlyWhenTheRouterCanGoBack)
{
    router->replaceAll({SettingsRoute()});
    ASSERT_TRUE(settle({SettingsRoute::name}));
    auto *first = router->currentScreen()->findChild<BaseSecondaryAppBar *>();
    EXPECT_FALSE(first->isBackShown());
    // The secondary bar is 56 pixels high.
    EXPECT_EQ(first->height(), 56);
    // Alone, the trailing element stands at the start of the bar.
    EXPECT_LT(first->trailing()->geometry().left(), first->width() / 2);

    router->push(LocaleRoute());
    ASSERT_TRUE(settle({SettingsRoute::name, LocaleRoute::name}));
    auto *second = router->currentScreen()->findChild<BaseSecondaryAppBar *>();
    ASSERT_TRUE(waitUntil([&] { return second->isBackShown(); }));
    // Once the back button shows, the trailing element moves into the right half. This follows a
    // layout pass, so it is waited for.
    EXPECT_TRUE(waitUntil([&] { return second->trailing()->geometry().left() > second->width() / 2; }));

    // Keyboard: focus follows the layout, back button first, then the bar's action, then the body.
    second->backButton()->setFocus(Qt::TabFocusReason);
    QStringList order;
    QWidget *focus = QApplication::focusWidget();
    // Records up to four focus stops by object name, or by class name when none is set, and stops
    // early if focus is lost; the field's focusable part is named input.
    for (int i = 0; i < 4 && focus; ++i) {
        order << (focus->objectName().isEmpty() ? QString::fromLatin1(focus->metaObject()->className())
                                                : focus->objectName());
        QTest::keyClick(focus, Qt::Key_Tab);
        focus = QApplication::focusWidget();
    }
    EXPECT_EQ(order, (QStringList{QStringLiteral("backButton"), QStringLiteral("kelvora::CustomActionButton"),
                                  QStringLiteral("input"), QStringLiteral("kelvora::CustomPrimaryButton")}));
}

// A click leaves no ring, not even when the screen shows again after going back and its
// control gets the focus back; the keyboard brings the ring.
TEST_F(KitScaffoldsTest, FocusRingShowsForKeyboardFocusOnly)
{
    router->replaceAll({HomeRoute(), SettingsRoute()});
    ASSERT_TRUE(settle({HomeRoute::name, SettingsRoute::name}));
    auto *write = router->currentScreen()->findChild<CustomPrimaryButton *>();
    // The ring is drawn along the button's edge, over its red surface.
    const auto ringed = [write] {
        // Samples the middle of the button's top edge, one pixel in. All three channels below 80
        // there means a dark ring is drawn over the button surface.
        const QColor edge = write->grab().toImage().pixelColor(write->width() / 2, 1);
        return edge.red() < 80 && edge.green() < 80 && edge.blue() < 80;
    };
    // A mouse click gives focus but must draw no ring.
    QTest::mouseClick(write, Qt::LeftButton);
    ASSERT_TRUE(write->hasFocus());
    EXPECT_FALSE(ringed());
    router->push(LocaleRoute());
    ASSERT_TRUE(settle({HomeRoute::name, SettingsRoute::name, LocaleRoute::name}));
    // Going to the locale screen and back returns focus to Write. Because the last focus came from
    // a click, no ring may show.
    router->pop();
    ASSERT_TRUE(settle({HomeRoute::name, SettingsRoute::name}));
    ASSERT_TRUE(waitUntil([&] { return write->hasFocus(); })) << "the screen gives its focus back";
    EXPECT_FALSE(ringed()) << "a ring on the control last clicked";

    // Backtab followed by Tab brings keyboard focus back to Write, and the ring must now show.
    QTest::keyClick(write, Qt::Key_Backtab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(write->hasFocus());
    EXPECT_TRUE(ringed());
}

TEST_F(KitScaffoldsTest, BusyScreenRefusesBackAndDisablesItsActions)
{
    router->replaceAll({HomeRoute(), SettingsRoute()});
    ASSERT_TRUE(settle({HomeRoute::name, SettingsRoute::name}));
    auto *screen = qobject_cast<BaseSecondaryScreen *>(router->currentScreen());
    ASSERT_NE(screen, nullptr);
    auto *write = screen->findChild<CustomPrimaryButton *>();
    auto *save = screen->findChild<CustomActionButton *>();
    // While busy, Save, the text field and the back button are disabled, except for the widgets
    // listed, here Write.
    screen->setBusy(true, {write});
    EXPECT_FALSE(save->isEnabled());
    EXPECT_FALSE(screen->findChild<CustomTextField *>()->lineEdit()->isEnabled());
    EXPECT_FALSE(screen->appBar()->backButton()->isEnabled());
    EXPECT_TRUE(write->isEnabled());
    // While busy, both Escape and requestBack are refused; requestBack returns false and the stack
    // stays for 20 ms.
    QTest::keyClick(screen, Qt::Key_Escape);
    EXPECT_FALSE(screen->requestBack());
    EXPECT_TRUE(test::holdsFor(std::chrono::milliseconds(20), [&] {
        return router->stackRouteNames() == QStringList{HomeRoute::name, SettingsRoute::name};
    }));

    // Clearing busy with no list re-enables the actions, and Escape then pops back to home.
    screen->setBusy(false);
    EXPECT_TRUE(save->isEnabled());
    EXPECT_TRUE(screen->appBar()->backButton()->isEnabled());
    QTest::keyClick(screen, Qt::Key_Escape);
    ASSERT_TRUE(settle({HomeRoute::name}));
}

TEST_F(KitScaffoldsTest, HeadingLinesStandEightApart)
{
    BaseHeading titleOnly(QStringLiteral("Title"));
    // A heading built without a subtitle creates no subtitle label.
    EXPECT_EQ(titleOnly.subtitleLabel(), nullptr);
    BaseHeading withPath(QStringLiteral("Title"), std::nullopt, new Breadcrumb({QStringLiteral("a")}));
    withPath.resize(358, withPath.sizeHint().height());
    withPath.show();
    ASSERT_TRUE(test::settleForPicture(&withPath));
    auto *crumb = withPath.findChild<Breadcrumb *>();
    // QRect::bottom() is top + height - 1, so subtracting one more turns the difference into the
    // empty gap, which must be 8 pixels.
    EXPECT_EQ(crumb->geometry().top() - withPath.titleLabel()->geometry().bottom() - 1, 8);
}

// Awaits the dialog over context and stores the answer. The outer optional shows whether an answer
// has arrived; the inner one is true, false, or nullopt for a dismissal. The shared pointer keeps
// the slot alive for the detached coroutine.
QCoro::Task<> askInto(QPointer<QWidget> context, std::shared_ptr<std::optional<std::optional<bool>>> answer)
{
    *answer = co_await ConfirmDialog::show(context, QStringLiteral("miscellaneous.dialogs.confirm.title"),
                                           QStringLiteral("miscellaneous.dialogs.confirm.subtitle.unsaved_changes"));
}

TEST_F(KitScaffoldsTest, ConfirmDialogAnswersTrueFalseOrNothing)
{
    router->replaceAll({HomeRoute()});
    ASSERT_TRUE(settle({HomeRoute::name}));
    auto dialog = [&] { return router->view()->findChild<ConfirmDialog *>(QStringLiteral("confirmDialog")); };
    const struct {
        const char *how;
        std::optional<bool> expected;
    } cases[] = {{"confirm", true}, {"cancel", false}, {"escape", std::nullopt}};
    for (const auto &c : cases) {
        auto answer = std::make_shared<std::optional<std::optional<bool>>>();
        // runDetached starts the coroutine without awaiting it, so the test then waits for the
        // dialog to appear.
        runDetached(askInto(router->currentScreen(), answer));
        ASSERT_TRUE(waitUntil([&] { return dialog() && dialog()->isVisible(); })) << c.how;
        if (QByteArray(c.how) == "confirm")
            QTest::mouseClick(dialog()->confirmButton(), Qt::LeftButton);
        else if (QByteArray(c.how) == "cancel")
            QTest::mouseClick(dialog()->cancelButton(), Qt::LeftButton);
        else
            QTest::keyClick(router->view(), Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return answer->has_value(); })) << c.how;
        // Confirm gives true, cancel gives false, and Escape gives nullopt.
        EXPECT_EQ(**answer, c.expected) << c.how;
        ASSERT_TRUE(waitUntil([&] { return !dialog() || !dialog()->isVisible(); }));
        // The closed dialog goes before the next case looks for one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A click on an empty part of the window takes the focus away; Escape then
// does what it did with the focus there: leaves the screen, closes the menu or
// the dialog.
TEST_F(KitScaffoldsTest, EscapeAfterAClickOnAnEmptyPartAnswersForWhatIsOnTop)
{
    // The application-wide filter makes a click on an unfocusable part of the view clear the
    // focus. The scope guard removes the filter even when an assertion returns early.
    TapOutsideReleasesFocus tapOutside(router->view());
    qApp->installEventFilter(&tapOutside);
    const auto removeFilter = qScopeGuard([&] { qApp->removeEventFilter(&tapOutside); });
    const auto dialog = [&] { return router->view()->findChild<ConfirmDialog *>(QStringLiteral("confirmDialog")); };
    enum class On { screen, menu, dialog };
    const struct {
        const char *what;
        On on;
    } cases[] = {{"screen", On::screen}, {"menu", On::menu}, {"dialog", On::dialog}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QWidget *focused = nullptr;
        QWidget *empty = nullptr;
        auto answer = std::make_shared<std::optional<std::optional<bool>>>();
        if (c.on == On::menu) {
            router->replaceAll({HomeRoute()});
            ASSERT_TRUE(settle({HomeRoute::name}));
            openMenu();
            focused = menu()->findChild<ActionListTile *>(QStringLiteral("menuMemories"));
            empty = menu()->findChild<BaseHeading *>()->titleLabel();
        } else {
            router->replaceAll({HomeRoute(), SettingsRoute()});
            ASSERT_TRUE(settle({HomeRoute::name, SettingsRoute::name}));
            focused = router->currentScreen()->findChild<CustomTextField *>()->lineEdit();
            empty = router->currentScreen()->findChild<BaseHeading *>()->titleLabel();
        }
        // The dialog case builds on the settings screen, then swaps the focused and empty widgets
        // for the dialog's confirm button and title.
        if (c.on == On::dialog) {
            runDetached(askInto(router->currentScreen(), answer));
            ASSERT_TRUE(waitUntil([&] { return dialog() && dialog()->isVisible(); }));
            focused = dialog()->confirmButton();
            empty = dialog()->findChild<QLabel *>(QStringLiteral("dialogTitle"));
        }
        // The clicked widget must take no focus itself; otherwise the click would move the focus
        // instead of clearing it.
        ASSERT_EQ(empty->focusPolicy(), Qt::NoFocus);
        focused->setFocus(Qt::TabFocusReason);
        QTest::mouseClick(empty, Qt::LeftButton);
        ASSERT_EQ(QApplication::focusWidget(), nullptr) << "the focus stays";

        // No widget has focus, so the key is sent to the window handle.
        QTest::keyClick(router->view()->window()->windowHandle(), Qt::Key_Escape);
        switch (c.on) {
        case On::screen:
            // With the settings screen on top, Escape goes back to home.
            EXPECT_TRUE(settle({HomeRoute::name}));
            break;
        case On::menu:
            EXPECT_TRUE(waitUntil([&] { return !menu(); }));
            EXPECT_EQ(router->stackRouteNames(), QStringList{HomeRoute::name});
            break;
        case On::dialog:
            ASSERT_TRUE(waitUntil([&] { return answer->has_value(); }));
            EXPECT_EQ(**answer, std::nullopt);
            EXPECT_EQ(router->stackRouteNames(), (QStringList{HomeRoute::name, SettingsRoute::name}));
            // Deletes the closed dialog so the next case's lookup cannot find it.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            break;
        }
    }
}

// Counts how often the sheet's success and pop callbacks run.
struct PinOutcome {
    int successes = 0;
    int pops = 0;
};

class PinSheetTest : public KitScaffoldsTest {
protected:
    // Replaces the stack with home and shows the sheet with "Wrong PIN" as its mismatch text, the
    // expected PIN, and callbacks that count success and pop. It returns the visible sheet, or
    // null if the sheet never appears.
    PasswordBottomSheet *open(const QString &expected)
    {
        router->replaceAll({HomeRoute()});
        EXPECT_TRUE(settle({HomeRoute::name}));
        PasswordBottomSheet::show(
            router->currentScreen(), QStringLiteral("Wrong PIN"), [this] { ++outcome.successes; }, expected,
            QStringLiteral("Enter the PIN"), QStringLiteral("PIN"), [this] { ++outcome.pops; });
        EXPECT_TRUE(waitUntil([&] { return sheet() != nullptr; }));
        return sheet();
    }

    // Returns the sheet only while it is visible, so a closed sheet that is not yet deleted counts
    // as gone.
    PasswordBottomSheet *sheet() const
    {
        auto *found = router->view()->findChild<PasswordBottomSheet *>(QStringLiteral("passwordBottomSheet"));
        return found && found->isVisible() ? found : nullptr;
    }

    void type(const QString &text) { QTest::keyClicks(sheet()->pinField(), text); }

    PinOutcome outcome;
};

TEST_F(PinSheetTest, WrongPinShowsTheErrorAndTheRightOneSucceedsOnce)
{
    PasswordBottomSheet *pin = open(QStringLiteral("AbC123"));
    ASSERT_NE(pin, nullptr);
    EXPECT_TRUE(pin->pinField()->hasFocus());
    auto *error = pin->findChild<QLabel *>(QStringLiteral("pinError"));
    EXPECT_TRUE(error->isHidden());
    // The same letters in another case are wrong, checked at the sixth character.
    type(QStringLiteral("abc123"));
    // The sixth character triggers the check, which is case-sensitive. The error shows, the field
    // is marked, and the sheet stays open.
    EXPECT_FALSE(error->isHidden());
    EXPECT_EQ(error->text(), QStringLiteral("Wrong PIN"));
    EXPECT_TRUE(pin->pinField()->hasError());
    EXPECT_NE(sheet(), nullptr);
    EXPECT_EQ(outcome.successes, 0);

    // Six backspaces clear the field before the next attempt.
    for (int i = 0; i < 6; ++i)
        QTest::keyClick(pin->pinField(), Qt::Key_Backspace);
    type(QStringLiteral("AbC12"));
    // Return with only five characters does not close the sheet; the sixth character then matches
    // and succeeds.
    QTest::keyClick(pin->pinField(), Qt::Key_Return);
    EXPECT_NE(sheet(), nullptr);
    type(QStringLiteral("3"));
    ASSERT_TRUE(waitUntil([&] { return outcome.successes == 1; }));
    ASSERT_TRUE(waitUntil([&] { return sheet() == nullptr; }));
    // No second success arrives after the sheet closes, and success never calls onPop.
    EXPECT_TRUE(test::holdsFor(std::chrono::milliseconds(20), [&] { return outcome.successes == 1; }));
    EXPECT_EQ(outcome.pops, 0);
}

// Enter before anything is typed asks for the six characters, as a required
// field asks, rather than calling the PIN wrong; what is typed then is checked.
TEST_F(PinSheetTest, EnterOnAnEmptyPinAsksForTheSixCharacters)
{
    // English texts are installed for the test and restored at the end. Each language loads its
    // bundled table, so the required-field text is a real translation.
    test::EnglishTexts texts;
    texts.use();
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("it")}) {
        SCOPED_TRACE(language.toStdString());
        Translations::instance().setTable(language, test::bundledTable(language));
        outcome = {};
        PasswordBottomSheet *pin = open(QStringLiteral("135790"));
        ASSERT_NE(pin, nullptr);
        auto *error = pin->findChild<QLabel *>(QStringLiteral("pinError"));
        QTest::keyClick(pin->pinField(), Qt::Key_Return);
        EXPECT_TRUE(error->isVisible());
        const QString asked = kelvora::tr(QStringLiteral("core.presentation.widgets.password_bottom_sheet.required"));
        // A text starting with "core." would mean the key itself came back untranslated.
        EXPECT_FALSE(asked.startsWith(QLatin1String("core.")));
        EXPECT_EQ(error->text(), asked);
        EXPECT_NE(sheet(), nullptr);
        // At both view sizes the error label must be at least as tall as its wrapped text needs; a
        // picture is saved for each language and width.
        for (const QSize size : {QSize(1280, 800), QSize(390, 696)}) {
            router->view()->resize(size);
            ASSERT_TRUE(test::settleForPicture(router->view()));
            EXPECT_GE(error->height(), error->heightForWidth(error->width())) << size.width();
            ASSERT_TRUE(test::savePicture(
                router->view()->grab(),
                QStringLiteral("%1/pin_sheet_empty_enter_%2_%3.png").arg(screenshotDir(), language).arg(size.width())));
        }

        // After the required message, a full wrong PIN switches to the mismatch text, and the
        // right PIN then succeeds once.
        type(QStringLiteral("135791"));
        EXPECT_EQ(error->text(), QStringLiteral("Wrong PIN"));
        for (int i = 0; i < 6; ++i)
            QTest::keyClick(pin->pinField(), Qt::Key_Backspace);
        type(QStringLiteral("135790"));
        ASSERT_TRUE(waitUntil([&] { return outcome.successes == 1 && sheet() == nullptr; }));
        EXPECT_EQ(outcome.pops, 0);
    }
    texts.restore();
}

// A mouse user clicks a cell, or beside the cells, and types: the digits reach the PIN, as
// the application window, which takes the focus from a field on a tap outside it, runs it.
TEST_F(PinSheetTest, AClickAnywhereInThePinRowKeepsTheTypingInThePin)
{
    PasswordBottomSheet *pin = open(QStringLiteral("135790"));
    ASSERT_NE(pin, nullptr);
    TapOutsideReleasesFocus tapOutside(router->view());
    qApp->installEventFilter(&tapOutside);
    PinField *field = pin->pinField();
    const int middle = field->height() / 2;
    // Each case clicks a different spot, on the field or on the sheet beside it, and types one
    // digit. Focus must be on the field after every click, despite the tap-outside filter.
    const struct {
        const char *where;
        QWidget *widget;
        QPoint point;
        QString typed;
    } cases[] = {
        {"the first cell", field, QPoint(field->width() / 2 - 150, middle), QStringLiteral("1")},
        {"a filled cell", field, QPoint(field->width() / 2 - 100, middle), QStringLiteral("3")},
        {"the last cell", field, QPoint(field->width() / 2 + 150, middle), QStringLiteral("5")},
        {"beside the cells", pin, QPoint(4, field->geometry().center().y()), QStringLiteral("7")},
        {"the row's right end", field, QPoint(field->width() - 1, middle), QStringLiteral("9")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.where);
        QTest::mouseClick(c.widget, Qt::LeftButton, {}, c.point);
        ASSERT_EQ(QApplication::focusWidget(), field);
        QTest::keyClicks(QApplication::focusWidget(), c.typed);
    }
    // The digits typed across the five clicks must arrive in order.
    EXPECT_EQ(field->text(), QStringLiteral("13579"));
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(field->width() / 2, middle));
    // The sixth digit completes the expected 135790 and succeeds.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_0);
    EXPECT_TRUE(waitUntil([&] { return outcome.successes == 1; }));
    qApp->removeEventFilter(&tapOutside);
}

// The expected PIN comes from the board or the cloud as it is: whatever it holds can be typed
// or pasted, a space included.
TEST_F(PinSheetTest, APinWithASpaceOrSymbolsIsAcceptedTypedOrPasted)
{
    // Expected PINs with spaces, punctuation and a non-ASCII letter are either typed or pasted.
    // The field must hold exactly that text and the match must succeed.
    const struct {
        const char *expected;
        bool pasted;
    } cases[] = {{"12 456", false}, {" a-b.C", false}, {"12 456", true}, {"é 9#_ ", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        outcome = {};
        // Decoding as UTF-8 keeps the é as a single character.
        const QString expected = QString::fromUtf8(c.expected);
        PasswordBottomSheet *pin = open(expected);
        ASSERT_NE(pin, nullptr);
        if (c.pasted) {
            QApplication::clipboard()->setText(expected);
            QTest::keySequence(pin->pinField(), QKeySequence::Paste);
        } else {
            type(expected);
        }
        EXPECT_EQ(pin->pinField()->text(), expected);
        ASSERT_TRUE(waitUntil([&] { return outcome.successes == 1 && sheet() == nullptr; }));
        EXPECT_EQ(outcome.pops, 0);
    }
}

// A PIN holding a character nobody can type cannot be matched: the sheet says
// so instead of asking, takes nothing typed or pasted, and only closes.
TEST_F(PinSheetTest, APinNobodyCanTypeIsSaidSoAndTheSheetOnlyCloses)
{
    // One PIN holds a tab and the other a NUL. The second literal is split so \0 is not read
    // together with the digits after it as one octal escape, and the size of 6 keeps the NUL and
    // what follows.
    for (const QString &expected : {QStringLiteral("123\t56"), QString::fromLatin1("12\0"
                                                                                   "456",
                                                                                   6)}) {
        SCOPED_TRACE(expected.toStdString());
        outcome = {};
        PasswordBottomSheet *pin = open(expected);
        ASSERT_NE(pin, nullptr);
        auto *said = pin->findChild<QLabel *>(QStringLiteral("pinCannotType"));
        ASSERT_NE(said, nullptr);
        EXPECT_TRUE(said->isVisible());
        EXPECT_EQ(said->text(),
                  kelvora::tr(QStringLiteral("core.presentation.widgets.password_bottom_sheet.cannot_type")));
        // The PIN field is hidden and the message shows instead. Pasting and typing change
        // nothing, so check() stays false.
        EXPECT_FALSE(pin->pinField()->isVisible());
        QApplication::clipboard()->setText(expected);
        QTest::keySequence(pin->pinField(), QKeySequence::Paste);
        QTest::keyClicks(pin->pinField(), QStringLiteral("123456"));
        EXPECT_FALSE(pin->check());
        EXPECT_EQ(outcome.successes, 0);
        // Escape is the only way out: it calls onPop once and never success.
        QTest::keyClick(router->view(), Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return outcome.pops == 1 && sheet() == nullptr; }));
        EXPECT_EQ(outcome.successes, 0);
    }
}

// Escape closes the sheet while its field has the focus, as it always has once the sheet shows.
TEST_F(PinSheetTest, DismissingTheSheetCallsOnPopOnly)
{
    ASSERT_NE(open(QStringLiteral("123456")), nullptr);
    type(QStringLiteral("12"));
    // Focus stays on the PIN field after typing, so Escape is delivered to it.
    ASSERT_EQ(QApplication::focusWidget(), sheet()->pinField());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return outcome.pops == 1; }));
    EXPECT_EQ(outcome.successes, 0);
    EXPECT_EQ(sheet(), nullptr);
}

} // namespace
} // namespace kelvora
