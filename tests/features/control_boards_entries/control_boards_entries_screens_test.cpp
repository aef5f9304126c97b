/*
 * Drives the saved control board entries screens (list, detail and edit) through an AppRouter
 * bound as the application binds them, over a temporary SQLite file and the real secure store.
 * SetUp registers the services, signs Ada in and inserts Ada, Bob and model 12.3 on the database
 * worker, then switches to English texts. addEntry adds an entry with its owner and model
 * relations and a timestamp that fixes its place in the list. Each test opens a route stack with
 * open(), waits for the router and the paging controller to settle and drives widgets with QTest.
 * It then checks stored rows through ControlBoardEntryService along with the labels, dialogs and
 * toasts shown, and shoot() saves a settled screenshot.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "app/injection.h"
#include "app/routing/route_screens.h"
#include "core/database/app_database.h"
#include "core/database/tables/table_writer.h"
#include "core/localization/translations.h"
#include "core/localization/translations_loader.h"
#include "core/platform/app_links.h"
#include "core/platform/secure_store.h"
#include "core/presentation/widgets/base_primary_app_bar.h"
#include "core/presentation/widgets/confirm_dialog.h"
#include "core/presentation/widgets/control_board_card.h"
#include "core/presentation/widgets/custom_action_button.h"
#include "core/presentation/widgets/custom_fab.h"
#include "core/presentation/widgets/custom_text_field.h"
#include "core/presentation/widgets/labeled_text.h"
#include "core/presentation/widgets/paged_list_model.h"
#include "core/presentation/widgets/retry_error.h"
#include "core/presentation/widgets/search_field.h"
#include "core/presentation/widgets/toast.h"
#include "core/routing/app_router.h"
#include "core/storage/secure_storage_service.h"
#include "features/control_boards_entries/presentation/screens/control_boards_entries_detail_screen.h"
#include "features/control_boards_entries/presentation/screens/control_boards_entries_edit_screen.h"
#include "features/control_boards_entries/presentation/screens/control_boards_entries_list_screen.h"
#include "features/control_boards_entries/presentation/widgets/control_board_entry_list.h"
#include "features/control_boards_entries/presentation/widgets/entry_state_view.h"
#include "models/record_fixtures.h"
#include "services/app_service.h"
#include "services/control_board_entry_service.h"
#include "services/user_service.h"
#include "support/database_support.h"
#include "support/english_texts.h"
#include "support/model_rules_check.h"
#include "support/pictures.h"
#include "support/run_task.h"
#include "support/screen_support.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

using test::onWorker;
using test::runTask;
using test::waitUntil;

// Translates a key with the same Translations instance the screens use, so expected texts match
// what is shown in whatever table is loaded.
QString en(const QString &key, const QHash<QString, QString> &args = {})
{
    return Translations::instance().translate(key, args);
}

// The saved entries screens as the application binds them, over a real
// database file and the real secure store: Ada is signed in, Bob is another
// user of this computer.
class ControlBoardsEntriesScreensTest : public test::KelvoraTest {
protected:
    void SetUp() override
    {
        KelvoraTest::SetUp();
        ASSERT_TRUE(startKeychain());
        // Both steps must succeed before the service locator is used; each ASSERT ends SetUp early
        // otherwise.
        ASSERT_TRUE(registerAppServices({.databasePath = tempPath(QStringLiteral("entries.sqlite"))}));
        auto &locator = serviceLocator();
        registerAppLinks(locator);
        runTask(locator.get<AppService>().setCurrentUserEmail(QStringLiteral("ada@example.com")));
        // onWorker runs the lambda on the database connection and returns its result; the rows are
        // kept through the captured members, so the lambda just returns 0.
        onWorker(db(), [this](SqliteConnection &c) {
            ada = insertRow(
                c, UserCompanion::insert("ada@example.com", "Ada", "Rossi", "ada@example.com", Role::technician));
            bob = insertRow(
                c, UserCompanion::insert("bob@example.com", "Bob", "Bianchi", "bob@example.com", Role::technician));
            model = insertRow(
                c, ControlBoardModelCompanion::insert("12.3", QString::fromUtf8(test::kSettingsJson), "Gate 2"));
            return 0;
        });
        // Paired with restore() in TearDown so later tests get the texts back as they were.
        englishTexts.use();
    }

    void TearDown() override
    {
        // The router and its screens go first, while the texts and the base fixture's services
        // they use still exist.
        router.reset();
        englishTexts.restore();
        KelvoraTest::TearDown();
    }

    static AppDatabase &db() { return serviceLocator().get<AppDatabase>(); }

    // An entry changed `age` seconds before the newest: smaller ages list first.
    qint64 addEntry(const QString &name, qint64 owner, int age = 0,
                    const QString &address = QStringLiteral("Via Roma 1"))
    {
        // Copied to a local so the by-value lambda carries the id itself.
        const qint64 modelId = model;
        return onWorker(db(), [=](SqliteConnection &c) {
            ControlBoardEntryCompanion row = ControlBoardEntryCompanion::insert(name, address);
            // Age 0 gives 1800000000 and age 3 gives 1799999997, so smaller ages are newer; a
            // negative age, as for Bob's entry below, is newer than any of Ada's.
            row.updatedAtLocal = QDateTime::fromSecsSinceEpoch(1800000000 - age);
            row.firmwareVersion = QStringLiteral("2.1");
            const qint64 id = insertRow(c, row);
            insertRow(c, ControlBoardEntryUserRelationCompanion::insert(id, owner));
            insertRow(c, ControlBoardEntryModelRelationCompanion::insert(id, modelId));
            return id;
        });
    }

    ControlBoardEntry stored(qint64 id)
    {
        // Reads the row back through the service, including its isDeleted flag, so checks see what
        // the screens stored.
        return runTask(serviceLocator().get<ControlBoardEntryService>().findOne(id));
    }

    // Routes named in standIns open as plain pages.
    void open(QList<PageRouteInfo> routes, QSize size = {390, 696}, const QStringList &standIns = {})
    {
        AppRouter::Options options = test::routerOptions();
        options.screens = boundScreens();
        for (const QString &name : standIns)
            options.screens.insert(name, [name](const PageRouteInfo &) { return test::standIn(name); });
        // With transitions off, the router goes idle as soon as the routes are in place.
        options.animated = false;
        ASSERT_TRUE(test::showRouter(router, options, size));
        router->replaceAll(routes);
        // The whole stack is replaced, and the wait holds until the top screen exists and no
        // transition runs.
        ASSERT_TRUE(waitUntil([&] { return router->isIdle() && router->currentScreen(); }));
    }

    // qobject_cast yields null while another screen is on top, so waits can poll this safely.
    template <class Screen> Screen *screen() const { return qobject_cast<Screen *>(router->currentScreen()); }
    ControlBoardEntryList *list() const { return screen<ControlBoardsEntriesListScreen>()->list(); }
    QStringList listedNames() const
    {
        QStringList names;
        // Names in the controller's order, which is the order shown.
        for (int i = 0; i < list()->controller().itemCount(); ++i)
            names << list()->controller().item(i).name;
        return names;
    }
    bool listSettled() const
    {
        // A short list asks for the page after its last at once: settled when that came back.
        if (!screen<ControlBoardsEntriesListScreen>() || list()->controller().isRequestPending())
            return false;
        // With no request pending, any status other than these two counts as settled, such as
        // completed or noItemsFound.
        const PagingStatus status = list()->controller().status();
        return status != PagingStatus::loadingFirstPage && status != PagingStatus::ongoing;
    }
    ConfirmDialog *dialog() const
    {
        // Looked up by object name under the view; null when no dialog is open.
        return router->view()->findChild<ConfirmDialog *>(QStringLiteral("confirmDialog"));
    }
    QList<CustomToast *> toasts() const { return router->view()->window()->findChildren<CustomToast *>(); }
    bool toastShown(const QString &message) const
    {
        // Matches the exact message among the toasts of the window's toast layer.
        for (CustomToast *toast : ToastLayer::of(router->view()->window())->toasts())
            if (toast->message() == message)
                return true;
        return false;
    }
    void shoot(const QString &name) const
    {
        // Settles first so the picture is not taken mid-layout or mid-load.
        ASSERT_TRUE(test::settleForPicture(router->view()));
        ASSERT_TRUE(test::savePicture(router->view()->grab(),
                                      screenshotDir() + QStringLiteral("/") + name + QStringLiteral(".png")));
    }

    std::unique_ptr<AppRouter> router;
    qint64 ada = 0;
    qint64 bob = 0;
    qint64 model = 0;
    test::EnglishTexts englishTexts;
};

TEST_F(ControlBoardsEntriesScreensTest, ListShowsOnlyTheSignedInUsersEntriesAndEndsWithAnEmptyPage)
{
    for (int i = 0; i < 10; ++i)
        addEntry(QStringLiteral("Gate %1").arg(i), ada, i,
                 i == 3 ? QStringLiteral("Via Giuseppe Garibaldi 122, 20121 Milano MI, presso il cortile interno")
                        : QStringLiteral("Via Roma %1").arg(i));
    // Bob's entry is the newest, so it would list first if the filter by signed-in user were
    // missing.
    addEntry(QStringLiteral("Bob's gate"), bob, -5);
    open({ControlBoardsEntriesListRoute()});
    const test::ModelRulesCheck rules(list()->view()->model());
    // controller() hands out a const reference; the spy needs a non-const QObject.
    auto &controller = const_cast<PagingController<ControlBoardEntrySimple> &>(list()->controller());
    // Page 1 was already requested while the screen opened, before this spy existed, so only later
    // requests are recorded.
    QSignalSpy pages(&controller, &PagingControllerBase::pageRequested);
    ASSERT_TRUE(waitUntil([&] { return !controller.isRequestPending() && controller.itemCount() == 10; }));
    EXPECT_EQ(listedNames().first(), "Gate 0") << "newest first";
    shoot(QStringLiteral("control_boards_entries_list"));

    // Scrolled to the end: page 2 comes back empty and the list is complete.
    QScrollBar *bar = list()->view()->verticalScrollBar();
    // The scroll bar is pushed to its end on every poll because its maximum grows as rows arrive.
    ASSERT_TRUE(waitUntil([&] {
        bar->setValue(bar->maximum());
        return controller.status() == PagingStatus::completed;
    }));
    EXPECT_EQ(listedNames().size(), 10);
    EXPECT_FALSE(listedNames().contains("Bob's gate"));
    QList<int> keys;
    for (const QList<QVariant> &call : pages)
        keys << call.at(0).value<PageRequest>().pageKey;
    // Page 2 returning empty ends the paging; no page 3 is asked for.
    EXPECT_EQ(keys, (QList<int>{2})) << "one page beyond the ten, and no further";

    // The wide window.
    router->view()->resize(780, 1392);
    shoot(QStringLiteral("control_boards_entries_list_wide"));
}

// A card whose name and address wrap to more lines in a narrower window gets
// the room for them, and is as it was when the window widens again.
TEST_F(ControlBoardsEntriesScreensTest, ACardThatWrapsInANarrowerWindowKeepsItsWholeHeight)
{
    const QString longName = QStringLiteral("Gate of the north courtyard behind the warehouse");
    addEntry(longName, ada, 0,
             QStringLiteral("Via Giuseppe Garibaldi 122, 20121 Milano MI, presso il cortile interno"));
    addEntry(QStringLiteral("Garage"), ada, 1);
    open({ControlBoardsEntriesListRoute()}, {780, 1000});
    ASSERT_TRUE(waitUntil([&] { return listSettled() && listedNames().size() == 2; }));
    // A standalone card with the row's texts tells, through heightForWidth at the row's width, how
    // tall the row needs to be.
    const auto expectWholeCards = [&](const char *when) {
        for (int row = 0; row < 2; ++row) {
            const ControlBoardEntrySimple &entry = list()->controller().item(row);
            ControlBoardCard card(entry.name, entry.controlBoardModel.name, entry.address);
            EXPECT_GE(list()->rowRect(row).height(), card.heightForWidth(list()->rowRect(row).width()))
                << when << ", row " << row;
        }
    };
    expectWholeCards("wide");
    // Kept to check that widening again restores this exact height.
    const int wide = list()->rowRect(0).height();

    router->view()->resize(390, 696);
    // Waits for the viewport to shrink, then lets queued layout events run before measuring.
    ASSERT_TRUE(waitUntil([&] { return list()->view()->viewport()->width() <= 390; }));
    QApplication::processEvents();
    expectWholeCards("narrow");
    shoot(QStringLiteral("control_boards_entries_list_wrapped_narrow"));

    router->view()->resize(780, 1000);
    ASSERT_TRUE(waitUntil([&] { return list()->view()->viewport()->width() > 600; }));
    QApplication::processEvents();
    expectWholeCards("wide again");
    // Back at the first width, the row's height equals the one recorded before narrowing.
    EXPECT_EQ(list()->rowRect(0).height(), wide);
}

// Opened from the menu over home: its back arrow returns there.
TEST_F(ControlBoardsEntriesScreensTest, ListHasABackArrowToTheScreenBelow)
{
    open({HomeRoute(), ControlBoardsEntriesListRoute()}, {390, 696}, {HomeRoute::name});
    QAbstractButton *back = screen<ControlBoardsEntriesListScreen>()->appBar()->backButton();
    ASSERT_TRUE(waitUntil([&] { return back->isVisible(); }));
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return router->isIdle() && router->currentRouteName() == HomeRoute::name; }));
}

TEST_F(ControlBoardsEntriesScreensTest, SearchWaitsForAPauseAndTrimsBlanks)
{
    addEntry(QStringLiteral("North gate"), ada, 0);
    addEntry(QStringLiteral("South door"), ada, 1);
    open({ControlBoardsEntriesListRoute()});
    const test::ModelRulesCheck rules(list()->view()->model());
    ASSERT_TRUE(waitUntil([&] { return listSettled(); }));
    auto &controller = const_cast<PagingController<ControlBoardEntrySimple> &>(list()->controller());
    QSignalSpy pages(&controller, &PagingControllerBase::pageRequested);
    // A reload asks for the first page again.
    const auto reloads = [&] {
        return std::count_if(pages.begin(), pages.end(),
                             [](const QList<QVariant> &call) { return call.at(0).value<PageRequest>().pageKey == 1; });
    };
    QLineEdit *edit = list()->searchField()->lineEdit();
    // One burst, with no turn of the event loop inside it: on a slow machine a wait between the keys
    // could outlast the pause itself.
    QTest::keyClicks(edit, QStringLiteral("gat"));
    // For 100 ms less than the debounce, the typed text must trigger no reload.
    EXPECT_TRUE(test::holdsFor(std::chrono::milliseconds(ControlBoardEntryList::searchDebounceMs - 100), [&] {
        return reloads() == 0;
    })) << "nothing before the pause";
    // "gat" matches only North gate.
    ASSERT_TRUE(waitUntil([&] { return reloads() == 1 && listSettled(); }));
    // Through a further full debounce plus 100 ms, the three keystrokes still give a single
    // reload.
    EXPECT_TRUE(test::holdsFor(std::chrono::milliseconds(ControlBoardEntryList::searchDebounceMs + 100), [&] {
        return reloads() == 1;
    })) << "one reload for the burst";
    EXPECT_EQ(listedNames(), QStringList{"North gate"});

    // Blanks only: every entry; Enter reloads at once.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("   "));
    // Three blanks trim to an empty search, and Return reloads without waiting for the pause,
    // listing both entries.
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return reloads() == 2 && listSettled(); }));
    EXPECT_EQ(listedNames(), (QStringList{"North gate", "South door"}));
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("zzz"));
    QTest::keyClick(edit, Qt::Key_Return);
    // No entry contains "zzz", so the controller ends in noItemsFound and the list shows the
    // status widget named the same.
    ASSERT_TRUE(waitUntil([&] { return listSettled() && controller.status() == PagingStatus::noItemsFound; }));
    ASSERT_TRUE(list()->statusWidget());
    EXPECT_EQ(list()->statusWidget()->objectName(), "noItemsFound");
    shoot(QStringLiteral("control_boards_entries_list_empty"));
}

TEST_F(ControlBoardsEntriesScreensTest, DetailDeletesAfterConfirmingAndTheListReloads)
{
    const qint64 kept = addEntry(QStringLiteral("Kept gate"), ada, 1);
    // Old gate has age 0, so it lists first and row 0 opens it.
    const qint64 gone = addEntry(QStringLiteral("Old gate"), ada, 0);
    open({ControlBoardsEntriesListRoute()});
    const test::ModelRulesCheck rules(list()->view()->model());
    ASSERT_TRUE(waitUntil([&] { return listSettled(); }));
    ASSERT_EQ(listedNames(), (QStringList{"Old gate", "Kept gate"}));
    // The row's centre is given in the list's coordinates and mapped into the viewport, which
    // receives the click.
    QTest::mouseClick(list()->view()->viewport(), Qt::LeftButton, {},
                      list()->view()->viewport()->mapFrom(list(), list()->rowRect(0).center()));
    ASSERT_TRUE(waitUntil([&] {
        auto *detail = screen<ControlBoardsEntriesDetailScreen>();
        return detail && detail->bloc()->state().status == DetailStatus::success;
    }));
    auto *detail = screen<ControlBoardsEntriesDetailScreen>();
    EXPECT_EQ(detail->findChild<LabeledText *>("entryName")->findChild<QLabel *>("value")->text(), "Old gate");
    EXPECT_EQ(detail->findChild<LabeledText *>("entryModel")->findChild<QLabel *>("value")->text(), "Gate 2");
    EXPECT_EQ(detail->findChild<LabeledText *>("entryFirmware")->findChild<QLabel *>("value")->text(), "2.1");
    shoot(QStringLiteral("control_boards_entries_detail"));

    // Cancel: nothing happens.
    QTest::mouseClick(detail->deleteButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return dialog() && dialog()->isVisible(); }));
    QTest::mouseClick(dialog()->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !dialog() || !dialog()->isVisible(); }));
    // For 50 ms after cancelling, the same detail screen stays on top and the entry stays
    // undeleted.
    EXPECT_TRUE(test::holdsFor(std::chrono::milliseconds(50),
                               [&] { return screen<ControlBoardsEntriesDetailScreen>() == detail; }));
    EXPECT_FALSE(stored(gone).isDeleted);

    // Confirm: deleted, toast, back to the list without the entry.
    QTest::mouseClick(detail->deleteButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return dialog() && dialog()->isVisible(); }));
    // The confirm button carries the translated delete label.
    EXPECT_EQ(dialog()->confirmButton()->label(), en("miscellaneous.buttons.delete"));
    shoot(QStringLiteral("control_boards_entries_detail_delete_dialog"));
    QTest::mouseClick(dialog()->confirmButton(), Qt::LeftButton);
    // Confirming pops back to the list, which reloads without the deleted entry.
    ASSERT_TRUE(waitUntil([&] { return listSettled(); }));
    EXPECT_TRUE(stored(gone).isDeleted);
    EXPECT_TRUE(toastShown(en("features.control_boards_entries.presentation.screens.detail.toasts.success."
                              "configuration_deleted")));
    ASSERT_TRUE(waitUntil([&] { return listSettled() && listedNames() == QStringList{"Kept gate"}; }));
    // Only the confirmed entry is marked deleted.
    EXPECT_FALSE(stored(kept).isDeleted);
}

// A name or address of one unbroken word longer than the window breaks at the
// edge, as the list's cards break it, and shows whole, in either language.
TEST_F(ControlBoardsEntriesScreensTest, DetailBreaksAnUnbrokenNameAtTheEdge)
{
    // Underscores instead of spaces give no word break, so the labels must break the text
    // themselves.
    const QString name = QStringLiteral("North_gate_of_the_warehouse_by_the_river_behind_the_loading_bay_number_7");
    const QString address = QStringLiteral("Via_Roma_1_Torino_courtyard_B_second_door_on_the_left_past_the_gate");
    const qint64 id = addEntry(name, ada, 0, address);
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("it")}) {
        SCOPED_TRACE(language.toStdString());
        // Each language's bundled table is loaded before the screens open, so the labels are
        // measured with that language's texts.
        Translations::instance().setTable(language, test::bundledTable(language));
        for (const QSize size : {QSize(390, 696), QSize(1280, 800)}) {
            // open() replaces the whole stack, so each size starts from a freshly built detail
            // screen.
            open({ControlBoardsEntriesDetailRoute(static_cast<int>(id))}, size);
            ASSERT_TRUE(waitUntil([&] {
                auto *detail = screen<ControlBoardsEntriesDetailScreen>();
                return detail && detail->bloc()->state().status == DetailStatus::success;
            }));
            auto *detail = screen<ControlBoardsEntriesDetailScreen>();
            ASSERT_TRUE(test::settleForPicture(router->view()));
            for (const char *row : {"entryName", "entryAddress"}) {
                auto *shown = detail->findChild<LabeledText *>(QLatin1String(row));
                const auto *value = shown->findChild<QLabel *>(QStringLiteral("value"));
                const QRect onScreen(value->mapTo(detail, QPoint()), value->size());
                // The value ends at least 16 px inside the screen's right edge.
                EXPECT_LE(onScreen.right(), detail->width() - 16) << row << " at " << size.width();
                EXPECT_GE(value->height(), value->heightForWidth(value->width())) << row << " at " << size.width();
                // Taking out the inserted newlines gives back the stored text, so breaking drops
                // no character.
                EXPECT_EQ(QString(value->text()).remove(u'\n'), row == QLatin1String("entryName") ? name : address);
                // Each broken line fits within the label's width in its own font.
                for (const QString &line : value->text().split(u'\n'))
                    EXPECT_LE(QFontMetrics(value->font()).horizontalAdvance(line), value->width())
                        << row << " runs past the edge at " << size.width() << ": " << line.toStdString();
            }
            shoot(QStringLiteral("control_boards_entries_detail_long_name_%1_%2").arg(language).arg(size.width()));
        }
    }
}

TEST_F(ControlBoardsEntriesScreensTest, EditRefusesAnEmptiedFieldSavesOtherwiseAndBackChangesNothing)
{
    const qint64 id = addEntry(QStringLiteral("Gate"), ada);
    open({ControlBoardsEntriesListRoute(), ControlBoardsEntriesDetailRoute(int(id))});
    auto *detail = screen<ControlBoardsEntriesDetailScreen>();
    ASSERT_TRUE(waitUntil([&] { return detail->bloc()->state().status == DetailStatus::success; }));
    // Listening starts after the first load succeeded, so any later state change would be a
    // reload.
    QSignalSpy detailStates(detail->bloc(), &StateHolderBase::stateChanged);

    // Back from the edit screen: the detail does not load again.
    QTest::mouseClick(detail->editButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] {
        auto *edit = screen<ControlBoardsEntriesEditScreen>();
        return edit && edit->detailBloc()->state().status == DetailStatus::success;
    }));
    // Popping from the edit screen must bring back the same detail instance without it loading
    // again.
    router->pop();
    ASSERT_TRUE(waitUntil([&] { return router->isIdle() && screen<ControlBoardsEntriesDetailScreen>() == detail; }));
    EXPECT_TRUE(test::holdsFor(std::chrono::milliseconds(50), [&] { return detailStates.isEmpty(); }));

    QTest::mouseClick(detail->editButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] {
        auto *edit = screen<ControlBoardsEntriesEditScreen>();
        return edit && edit->detailBloc()->state().status == DetailStatus::success;
    }));
    auto *edit = screen<ControlBoardsEntriesEditScreen>();
    EXPECT_EQ(edit->nameField()->text(), "Gate");
    EXPECT_TRUE(edit->saveButton()->isEnabled());
    shoot(QStringLiteral("control_boards_entries_edit"));

    // An emptied field: its message, nothing stored.
    for (CustomTextField *field : {edit->nameField(), edit->addressField()}) {
        const QString before = field->text();
        field->setValue(QString());
        QTest::mouseClick(edit->saveButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return field->errorText().has_value(); }));
        const QString label =
            en(field == edit->nameField() ? "models.control_board_entry.name" : "models.control_board_entry.address");
        EXPECT_EQ(field->errorText(), en("miscellaneous.validations.required", {{"field", label}}));
        // The edit state stays initial, so the empty form never reached a save.
        EXPECT_EQ(edit->editBloc()->state().status, EditStatus::initial);
        field->setValue(before);
    }
    shoot(QStringLiteral("control_boards_entries_edit_required"));
    // Neither refused save changed the stored name.
    EXPECT_EQ(stored(id).name, "Gate");

    edit->nameField()->setValue(QStringLiteral("Back gate"));
    edit->addressField()->setValue(QStringLiteral("Via Po 3"));
    QTest::mouseClick(edit->saveButton(), Qt::LeftButton);
    // A successful save pops back to the same detail instance.
    ASSERT_TRUE(waitUntil([&] { return router->isIdle() && screen<ControlBoardsEntriesDetailScreen>() == detail; }));
    EXPECT_EQ(stored(id).name, "Back gate");
    EXPECT_EQ(stored(id).address, "Via Po 3");
    EXPECT_TRUE(toastShown(en("features.control_boards_entries.presentation.screens.edit.toasts.success.board_saved")));
    // The detail reloads and shows the saved name.
    ASSERT_TRUE(waitUntil([&] {
        return detail->findChild<LabeledText *>("entryName")->findChild<QLabel *>("value")->text() == "Back gate";
    })) << "the detail loads the saved entry again";
}

TEST_F(ControlBoardsEntriesScreensTest, AMissingEntryShowsNotFoundWithRetryAndTheButtonsStayUsable)
{
    // No entry with id 404 was inserted, so the detail load fails.
    open({ControlBoardsEntriesListRoute(), ControlBoardsEntriesDetailRoute(404)}, {780, 1392});
    auto *detail = screen<ControlBoardsEntriesDetailScreen>();
    ASSERT_TRUE(waitUntil([&] { return detail->bloc()->state().status == DetailStatus::failure; }));
    // The state view shows its retry error with the not-found message.
    EXPECT_EQ(detail->stateView()->currentWidget(), detail->stateView()->retryError());
    EXPECT_EQ(detail->stateView()->retryError()->message(), en("failures.db_not_found"));
    // The edit and delete buttons stay enabled even though the load failed.
    EXPECT_TRUE(detail->editButton()->isEnabled());
    EXPECT_TRUE(detail->deleteButton()->isEnabled());
    shoot(QStringLiteral("control_boards_entries_detail_not_found_wide"));
    QTest::mouseClick(detail->editButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] {
        auto *edit = screen<ControlBoardsEntriesEditScreen>();
        return edit && edit->detailBloc()->state().status == DetailStatus::failure;
    }));
    // The edit screen's own load fails too, and its save button is disabled.
    EXPECT_FALSE(screen<ControlBoardsEntriesEditScreen>()->saveButton()->isEnabled());
}

} // namespace
} // namespace kelvora
