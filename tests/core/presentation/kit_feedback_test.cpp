/*
 * Widget tests for the feedback widgets: toasts, the confirm dialog and the retry error. Each test
 * gets a fresh 390×696 top-level window that the fixture shows and waits to be exposed, so
 * geometry, timers and synthetic mouse gestures behave as they do on screen. Toasts are reached
 * through ToastLayer::of(window); add appends a toast to the stack that toasts() reports. A toast
 * leaves that list when its own timer fires or when it is swiped upward, and the tests here also
 * delete one directly.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/confirm_dialog.h"
#include "core/presentation/widgets/custom_action_button.h"
#include "core/presentation/widgets/custom_primary_button.h"
#include "core/presentation/widgets/retry_error.h"
#include "core/presentation/widgets/toast.h"
#include "support/pictures.h"
#include "support/run_task.h"
#include "support/screen_support.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

using test::KelvoraTest;
using test::waitUntil;

class KitFeedbackTest : public KelvoraTest {
protected:
    // The base setup runs first. A fatal assertion here fails the setup, and gtest then skips the
    // test body, so no test runs against a window that never mapped.
    void SetUp() override
    {
        KelvoraTest::SetUp();
        window = std::make_unique<QWidget>();
        // Same size as the gallery's narrowest window, so the toast stacking and wrapping checked
        // here match what the screenshots show.
        window->resize(390, 696);
        window->show();
        window->activateWindow();
        // Without exposure, grabs and mouse events would act on a widget with no real geometry
        // yet.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // Owned by the fixture and released when each test's fixture object is destroyed.
    std::unique_ptr<QWidget> window;
};

TEST_F(KitFeedbackTest, ToastsStackAtTheTopAndGoAwayAfterThreeSeconds)
{
    ToastLayer *layer = ToastLayer::of(window.get());
    // Added in this order, so the error toast is first in the stack and the warning second.
    CustomToast *error = layer->add(ToastType::error, QStringLiteral("Error"), QStringLiteral("Not saved"));
    CustomToast *warning = layer->add(ToastType::warning, QStringLiteral("Warning"), QStringLiteral("Offline"));
    ASSERT_EQ(layer->toasts().size(), 2);
    // The first toast sits on the window's top row.
    EXPECT_EQ(error->geometry().top(), 0);
    // QRect::bottom is top + height − 1, so bottom() + 1 is the row right under the first toast:
    // the toasts touch, with no gap and no overlap.
    EXPECT_EQ(warning->geometry().top(), error->geometry().bottom() + 1);
    // Checked through the static per-type accessor rather than by sampling pixels of the drawn
    // toast.
    EXPECT_EQ(CustomToast::color(ToastType::warning), QColor::fromRgba(0xFFF3BB1C));
    // The title is shown by a child QLabel with the object name "toastTitle".
    EXPECT_EQ(warning->findChild<QLabel *>(QStringLiteral("toastTitle"))->text(), QStringLiteral("Warning"));
    // Both toasts must survive until half a second before their lifetime runs out, then be gone
    // within a further 1.5 s. With both added at nearly the same moment, removal must therefore
    // fall between lifetimeMs − 500 and lifetimeMs + 1000 ms after the adds.
    EXPECT_TRUE(test::holdsFor(std::chrono::milliseconds(CustomToast::lifetimeMs - 500),
                               [&] { return layer->toasts().size() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return layer->toasts().isEmpty(); }, std::chrono::milliseconds(1500)));
}

TEST_F(KitFeedbackTest, ALongToastStaysLongEnoughToBeRead)
{
    // A long path with no spaces is a single unbreakable word, so the toast must cope with a word
    // wider than a phone line.
    const QString path = QStringLiteral("/home/technician/.local/share/Kelvora/backups/board-0042-2026-12-15.kvb");
    const QString fiveLines = QStringLiteral("The configuration could not be saved.\n"
                                             "The file %1 is read-only.\n"
                                             "Close the program that holds it,\n"
                                             "or choose another folder in the settings,\n"
                                             "then save the configuration again.")
                                  .arg(path);
    // Forty copies give a text whose reading time at 15 characters a second would far exceed the
    // 60 s upper bound, so this case shows that the lifetime is capped.
    const QString endless = fiveLines.repeated(40);
    // One expectation on the toast's timer: a name for the trace, the message, and inclusive
    // bounds in milliseconds on the timer's interval.
    struct Case {
        const char *name;
        QString message;
        int atLeastMs;
        int atMostMs;
    };
    // A reader takes in some 15 characters a second; a short toast keeps the usual three seconds.
    const QList<Case> cases{
        {"short", QStringLiteral("Not saved"), CustomToast::lifetimeMs, CustomToast::lifetimeMs},
        {"five lines and a path", fiveLines, int(fiveLines.size() * 1000 / 15), 60'000},
        {"a whole log", endless, 20'000, 60'000},
    };
    ToastLayer *layer = ToastLayer::of(window.get());
    // Each case adds its own toast and deletes it at the end, so the layer holds only one toast at
    // a time.
    for (const Case &c : cases) {
        // Failures inside the loop report which case they came from.
        SCOPED_TRACE(c.name);
        CustomToast *toast = layer->add(ToastType::error, QStringLiteral("Error"), c.message);
        // The toast's first QTimer child is taken as its dismissal timer; its interval is the
        // lifetime chosen for this message.
        auto *timer = toast->findChild<QTimer *>();
        ASSERT_TRUE(timer);
        // The timer must already be running right after add, with no separate start call.
        EXPECT_TRUE(timer->isActive());
        // For the five-line case the lower bound is its length in characters × 1000 / 15. A
        // 300-character message, for example, needs at least 20 000 ms.
        EXPECT_GE(timer->interval(), c.atLeastMs);
        EXPECT_LE(timer->interval(), c.atMostMs);
        // Only the five-line message is photographed, at the phone size and at a desktop size, to
        // show its wrapping at both widths.
        if (c.message == fiveLines) {
            for (const QSize size : {QSize(390, 696), QSize(1280, 800)}) {
                // Resizing the host window must relayout the toast; settleForPicture waits for
                // that before the grab.
                window->resize(size);
                ASSERT_TRUE(test::settleForPicture(window.get()));
                // The toast's bottom must stay within the window's height, so none of its lines
                // fall below the window.
                EXPECT_LE(toast->geometry().bottom(), window->height());
                ASSERT_TRUE(test::savePicture(
                    window->grab(),
                    screenshotDir() +
                        QStringLiteral("/toast_five_lines_%1x%2.png").arg(size.width()).arg(size.height())));
            }
        }
        // Deleting the toast removes it from the layer and stops its timer, so the next case
        // starts with an empty stack.
        delete toast;
    }
}

TEST_F(KitFeedbackTest, OnlyAnUpwardSwipeDismissesAToast)
{
    ToastLayer *layer = ToastLayer::of(window.get());
    // A single toast, so toasts().size() reads 1 until a gesture removes it.
    CustomToast *toast = layer->add(ToastType::success, QStringLiteral("Saved"), QStringLiteral("Board saved"));
    // In the toast's own coordinates, which is what the QTest mouse calls below expect.
    const QPoint centre = toast->rect().center();
    // A drag by `delta` in three steps: press at the centre, move halfway, release at the full
    // offset, so the toast sees a real move between press and release.
    auto swipe = [&](QPoint delta) {
        QTest::mousePress(toast, Qt::LeftButton, {}, centre);
        QTest::mouseMove(toast, centre + delta / 2);
        QTest::mouseRelease(toast, Qt::LeftButton, {}, centre + delta);
    };
    // Sideways and downward drags of 120 and 60 px must both leave the toast in place.
    swipe(QPoint(120, 0));
    swipe(QPoint(0, 60));
    // Checked for 10 ms after the gestures, so a dismissal triggered by either of them would have
    // had time to show.
    EXPECT_TRUE(test::holdsFor(std::chrono::milliseconds(10), [&] { return layer->toasts().size() == 1; }));
    // The same 60 px distance as the downward drag, now upward, which alone must dismiss the
    // toast.
    swipe(QPoint(0, -60));
    // 500 ms is well short of a toast's lifetime, so the removal comes from the swipe and not from
    // the timer.
    ASSERT_TRUE(waitUntil([&] { return layer->toasts().isEmpty(); }, std::chrono::milliseconds(500)));
}

TEST_F(KitFeedbackTest, ShowGoesToTheActiveWindow)
{
    // The static show takes no widget. The test then finds the toast on the layer of
    // ToastLayer::defaultWindow(), which must hold exactly this one toast with its type and
    // message.
    CustomToast::show(ToastType::info, QStringLiteral("Info"), QStringLiteral("Hello"));
    ToastLayer *layer = ToastLayer::of(ToastLayer::defaultWindow());
    ASSERT_EQ(layer->toasts().size(), 1);
    EXPECT_EQ(layer->toasts().at(0)->type(), ToastType::info);
    EXPECT_EQ(layer->toasts().at(0)->message(), QStringLiteral("Hello"));
}

TEST_F(KitFeedbackTest, ConfirmDialogButtonsDefaultToCancelAndSave)
{
    // Only a title key and a content text are given, so both buttons take their default labels.
    ConfirmDialog both(QStringLiteral("miscellaneous.dialogs.confirm.title"), QStringLiteral("content"));
    ASSERT_NE(both.cancelButton(), nullptr);
    // Labels are compared with the translation of their keys, so the check holds whichever table
    // the fixture has loaded.
    EXPECT_EQ(both.cancelButton()->label(), kelvora::tr(QStringLiteral("miscellaneous.buttons.cancel")));
    EXPECT_EQ(both.confirmButton()->label(), kelvora::tr(QStringLiteral("miscellaneous.buttons.save")));
    // The spy records the arguments of every answered signal, in emission order.
    QSignalSpy answers(&both, &ConfirmDialog::answered);
    QTest::mouseClick(both.cancelButton(), Qt::LeftButton);
    QTest::mouseClick(both.confirmButton(), Qt::LeftButton);
    ASSERT_EQ(answers.count(), 2);
    // Cancel answers false and confirm answers true, and the answers arrive in click order.
    EXPECT_FALSE(answers.at(0).at(0).toBool());
    EXPECT_TRUE(answers.at(1).at(0).toBool());

    // A confirm label key, no cancel label and the last flag set: the dialog is built without a
    // cancel button.
    ConfirmDialog ackOnly(QStringLiteral("t"), QStringLiteral("c"), QStringLiteral("miscellaneous.buttons.ok"),
                          std::nullopt, true);
    EXPECT_EQ(ackOnly.cancelButton(), nullptr);
    EXPECT_EQ(ackOnly.confirmButton()->label(), kelvora::tr(QStringLiteral("miscellaneous.buttons.ok")));
}

TEST_F(KitFeedbackTest, RetryErrorCallsItsActionOnEveryPress)
{
    // Counts calls to the action passed to RetryError.
    int retries = 0;
    auto *layout = new QVBoxLayout(window.get());
    // An empty message still builds the widget, with its message label and its retry button.
    auto *retry = new RetryError(
        QString(), [&] { ++retries; }, window.get());
    layout->addWidget(retry);
    // Waits until the message label has been laid out with a non-zero height, so the clicks below
    // land on a laid-out button.
    EXPECT_TRUE(waitUntil([&] { return retry->findChild<QLabel *>(QStringLiteral("retryMessage"))->height() > 0; }));
    // The button starts out of its loading state and so accepts presses.
    EXPECT_FALSE(retry->retryButton()->isLoading());
    // Two clicks in a row must run the action twice: the first press must not disable the button
    // or leave it loading.
    QTest::mouseClick(retry->retryButton(), Qt::LeftButton);
    QTest::mouseClick(retry->retryButton(), Qt::LeftButton);
    EXPECT_EQ(retries, 2);
}

} // namespace
} // namespace kelvora
