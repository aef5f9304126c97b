#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "app/unfinished_writes_notice.h"
#include "app/window_close_guard.h"
#include "core/localization/translations.h"
#include "core/presentation/widgets/confirm_dialog.h"
#include "core/presentation/widgets/custom_action_button.h"
#include "features/memory_configuration/presentation/memory_configuration_routes.h"
#include "host_window.h"
#include "services/device_write_journal.h"
#include "support/english_texts.h"
#include "support/pictures.h"
#include "support/screen_support.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

using test::waitUntil;
using namespace std::chrono_literals;

// The host's window around a root view that answers a title-bar close as the
// application's does, over a stack of stand-in screens and a real journal.
struct GuardedWindow {
    explicit GuardedWindow(std::shared_ptr<DeviceWriteJournal> writes)
    {
        AppRouter::Options options = test::routerOptions();
        for (const RouteDefinition &route : options.routes)
            options.screens.insert(route.name,
                                   [](const PageRouteInfo &info) { return test::standIn(info.routeName()); });
        // With animations off, route changes finish at once and the waits below do not race a
        // transition.
        options.animated = false;
        auto *root = new QWidget;
        router = new AppRouter(options, root);
        (new QVBoxLayout(root))->addWidget(router->view());
        // The guard and the notice only need the root view, router and journal, and are parented
        // to the root view, so they live as long as the window does.
        new WindowCloseGuard(root, router, writes);
        new UnfinishedWritesNotice(router, {.writes = std::move(writes)}, root);
        // The window opens at 390 by 696, the smallest size the application allows.
        window.openWindow(QStringLiteral("Kelvora"), QPoint(10, 10), QSize(390, 696));
        window.setRootView(root);
        exposed = QTest::qWaitForWindowExposed(&window);
    }

    ConfirmDialog *shownDialog() const
    {
        // The first visible dialog is returned; hidden ones left over from earlier questions are
        // skipped.
        for (ConfirmDialog *dialog : window.findChildren<ConfirmDialog *>())
            if (dialog->isVisible())
                return dialog;
        return nullptr;
    }
    QString dialogText() const
    {
        const ConfirmDialog *dialog = shownDialog();
        // An empty string when no dialog is visible, so callers can compare without a null check.
        return dialog ? dialog->findChild<QLabel *>(QStringLiteral("dialogContent"))->text() : QString();
    }

    host::HostWindow window;
    AppRouter *router = nullptr;
    bool exposed = false;
};

DeviceWrite memoryWrite()
{
    // A memory write over the internet path with a gateway id; the cases change the kind and path
    // where they need to.
    return {.kind = DeviceWrite::Kind::memory,
            .connectionType = ConnectionType::internet,
            .deviceId = QStringLiteral("GW-7"),
            .name = QStringLiteral("Garage north"),
            .memoryId = 4};
}

class CloseAfterWriteTest : public test::KelvoraTest {
protected:
    void SetUp() override
    {
        KelvoraTest::SetUp();
        english.use();
        journal = std::make_shared<DeviceWriteJournal>(journalPath());
    }
    void TearDown() override
    {
        english.restore();
        KelvoraTest::TearDown();
    }

    // A second journal opened on this same path reads what an earlier one wrote, which the checks
    // below rely on.
    QString journalPath() const { return tempPath(QStringLiteral("device_writes.json")); }

    test::EnglishTexts english;
    std::shared_ptr<DeviceWriteJournal> journal;
};

// "Wait" keeps the window while the write runs and closes it when the write
// ends, without a second close.
TEST_F(CloseAfterWriteTest, AfterWaitTheWindowClosesWhenTheWriteEnds)
{
    GuardedWindow app(journal);
    ASSERT_TRUE(app.exposed);
    app.router->replaceAll({HomeRoute(), MemoryConfigurationSummaryRoute(DeviceVisit::next(QStringLiteral("GW-7")))});
    // The mark is held in an optional so that reset() ends the write at a chosen moment.
    auto writing = std::make_optional(journal->begin(memoryWrite()));

    // The close is refused while the write runs, and the guard asks the question instead.
    EXPECT_FALSE(app.window.close());
    ASSERT_TRUE(waitUntil([&] { return app.shownDialog() != nullptr; }));
    // The dialog's cancel button is the "Wait" answer.
    QTest::mouseClick(app.shownDialog()->cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(test::holdsFor(200ms, [&] { return app.window.isVisible(); })) << "the write still runs";

    // Destroying the mark ends the write, and the guard then closes the window without a second
    // request.
    writing.reset();
    EXPECT_TRUE(waitUntil([&] { return !app.window.isVisible(); })) << "closed as asked when the write ended";
}

// A short write ends while its question is open, and the screen under it moves
// on as the memory's write summary does (taking the question with it), before
// or after the write's record ends: the close is carried out, never lost.
TEST_F(CloseAfterWriteTest, ACloseAskedInTheFirstInstantsOfAShortWriteIsCarriedOutWhenItEnds)
{
    const struct {
        const char *order;
        bool screenMovesFirst;
    } cases[] = {{"the screen moves on, then the write's record ends", true},
                 {"the write's record ends, then the screen moves on", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.order);
        GuardedWindow app(journal);
        ASSERT_TRUE(app.exposed);
        app.router->replaceAll(
            {HomeRoute(),
             MemoryConfigurationOperationChoiceRoute(QStringLiteral("GW-7"), ConnectionType::internet, true),
             MemoryConfigurationSummaryRoute(DeviceVisit::next(QStringLiteral("GW-7")))});
        // The router must be idle before the write starts, so the question is asked over the
        // summary screen and not during a route change.
        ASSERT_TRUE(waitUntil([&] { return app.router->isIdle(); }));
        auto writing = std::make_optional(journal->begin(memoryWrite()));
        // Popping back to the operation choice removes the summary screen, and the open question
        // with it.
        const auto moveOn = [&app] {
            app.router->popUntilRouteWithName(MemoryConfigurationOperationChoiceRoute::name);
        };

        EXPECT_FALSE(app.window.close());
        ASSERT_TRUE(waitUntil([&] { return app.shownDialog() != nullptr; }));
        if (c.screenMovesFirst) {
            moveOn();
            writing.reset();
        } else {
            writing.reset();
            moveOn();
        }
        EXPECT_TRUE(waitUntil([&] { return !app.window.isVisible(); })) << "the close was lost";
        // A fresh journal on the same file finds no unfinished write, so the write's end was
        // recorded even though the window closed.
        EXPECT_TRUE(DeviceWriteJournal(journalPath()).unfinished().isEmpty()) << "the write ended whole";
    }
}

// The next start's notice advises what to do with the kind of device written,
// in words that agree with it in Italian too.
TEST_F(CloseAfterWriteTest, TheNextStartsNoticeIsWordedForTheKindOfWriteInEitherLanguage)
{
    const struct {
        DeviceWrite::Kind kind;
        const char *name;
        QString english;
        QString italian;
        // Cases use the bluetooth path unless they name another.
        ConnectionType path = ConnectionType::bluetooth;
    } cases[] = {
        {DeviceWrite::Kind::memory, "memory",
         "The memory may now hold part of the change: open it and write it again, or drop the write.",
         "La memoria potrebbe contenere solo parte della modifica: aprila e scrivila di nuovo, oppure scarta la "
         "scrittura."},
        // The relay gives no receiver to check: the write goes to whichever one the gateway reaches.
        {DeviceWrite::Kind::memory, "memory_relay",
         "Open it to write it again to whichever receiver is behind that gateway now, or drop the write.",
         "Aprila per scriverla di nuovo nel ricevitore che ora si trova dietro quel gateway, oppure scarta la "
         "scrittura.",
         ConnectionType::internet},
        {DeviceWrite::Kind::board, "board",
         "The board may now hold part of the change: connect to it and write the change again.",
         "La scheda potrebbe contenere solo parte della modifica: collegati alla scheda e scrivi di nuovo la "
         "modifica."},
        {DeviceWrite::Kind::firmware, "firmware",
         "The board may now hold part of the firmware: connect to it and write the firmware again.",
         "La scheda potrebbe contenere solo parte del firmware: collegati alla scheda e scrivi di nuovo il "
         "firmware."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty journal file, so only its own write is left unfinished.
        QFile::remove(journalPath());
        {
            DeviceWriteJournal run(journalPath());
            DeviceWrite write = memoryWrite();
            write.kind = c.kind;
            write.connectionType = c.path;
            write.name = c.kind == DeviceWrite::Kind::firmware ? QStringLiteral("GATE_2_1") : QStringLiteral("Gate 2");
            DeviceWriteJournal::Mark left = run.begin(write);
            // The write stays recorded as unfinished when this journal goes out of scope at the
            // end of the block, so the next journal opened on the file finds exactly one.
            run.leaveWhileWriting();
        }
        auto nextRun = std::make_shared<DeviceWriteJournal>(journalPath());
        ASSERT_EQ(nextRun->unfinished().size(), 1);
        for (const QString &language : {QStringLiteral("it"), QStringLiteral("en")}) {
            // The language table is swapped before the window is built, so the notice is worded in
            // that language from the start.
            Translations::instance().setTable(language, test::bundledTable(language));
            GuardedWindow app(nextRun);
            ASSERT_TRUE(app.exposed);
            app.router->replaceAll({HomeRoute()});
            // The notice is expected to show on its own as soon as the home route is shown.
            ASSERT_TRUE(waitUntil([&] { return app.shownDialog() != nullptr; }));
            const QString text = app.dialogText();
            EXPECT_TRUE(text.endsWith(language == QLatin1String("en") ? c.english : c.italian)) << text.toStdString();
            // Only the memory kinds use the Italian wording that contains "aprila".
            if (c.kind != DeviceWrite::Kind::memory)
                EXPECT_FALSE(text.contains(QLatin1String("aprila"))) << text.toStdString();
            if (c.path == ConnectionType::internet)
                EXPECT_TRUE(text.contains(QLatin1String("GW-7"))) << "the gateway is named";
            for (const QSize size : {QSize(390, 696), QSize(1280, 800)}) {
                app.window.resize(size);
                ASSERT_TRUE(test::settleForPicture(&app.window));
                const QLabel *content = app.shownDialog()->findChild<QLabel *>(QStringLiteral("dialogContent"));
                // The label is at least as tall as its text needs at its width, so no line of the
                // notice is cut off.
                EXPECT_GE(content->height(), content->heightForWidth(content->width())) << size.width();
                ASSERT_TRUE(test::savePicture(app.window.grab(),
                                              QStringLiteral("%1/next_start_notice_%2_%3_%4.png")
                                                  .arg(screenshotDir(), QString::fromLatin1(c.name), language)
                                                  .arg(size.width())));
            }
        }
        // The case's write is removed from the journal before the next case.
        nextRun->forgetUnfinished(nextRun->unfinished().constFirst());
    }
}

} // namespace
} // namespace kelvora
