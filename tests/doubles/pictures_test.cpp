/*
 * Checks how test::savePicture and the PicturesOnFailure listener share the pictures waiting in
 * memory. Unless picturesAsked() is set, a saved picture waits. A failed result writes the sixteen
 * most recent waiting ones and makes later saves write at once, and a test's end drops whatever
 * still waits. The test feeds the listener its events by hand (an end, a success, a failure,
 * another end) and checks files in a temporary directory after each.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "support/pictures.h"

namespace kelvora {
namespace {

// A picture waits in memory unless asked for, a failure writes the latest that
// wait and every later one, and the next test starts with nothing waiting.
TEST(PicturesTest, AreWrittenWhenAskedOrOnceTheirTestFailsTheLatestOfThem)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto path = [&](const QString &name) { return dir.filePath(name + QStringLiteral(".png")); };
    const auto written = [&](const QString &name) { return QFile::exists(path(name)); };
    // When pictures are asked for, every save writes at once, so each check on a waiting picture
    // expects this flag instead of false.
    const bool asked = test::picturesAsked();
    test::PicturesOnFailure listener;
    // Ending the current test on a fresh listener clears whatever an earlier test left waiting.
    listener.OnTestEnd(*::testing::UnitTest::GetInstance()->current_test_info());

    QImage small(8, 8, QImage::Format_ARGB32);
    small.fill(Qt::red);
    ASSERT_TRUE(test::savePicture(small, path(QStringLiteral("small"))));
    EXPECT_EQ(written(QStringLiteral("small")), asked);
    // Sixteen wait: of eighteen, the first two go.
    for (int n = 0; n < 17; ++n) {
        // Hues 0 to 320 in steps of 20 give each of the seventeen pictures its own colour; a
        // QPixmap is accepted like a QImage.
        small.fill(QColor::fromHsv(n * 20, 255, 255));
        ASSERT_TRUE(test::savePicture(QPixmap::fromImage(small), path(QStringLiteral("next%1").arg(n))));
    }
    // A success result writes nothing, so the first and last waiting pictures are on disk only
    // when asked for.
    listener.OnTestPartResult(::testing::TestPartResult(::testing::TestPartResult::kSuccess, __FILE__, __LINE__, ""));
    for (const char *name : {"next1", "next16"})
        EXPECT_EQ(written(QLatin1String(name)), asked) << name;

    // A non-fatal failure is enough: next1 to next16 are written, while small and next0, pushed
    // out earlier, are not.
    listener.OnTestPartResult(
        ::testing::TestPartResult(::testing::TestPartResult::kNonFatalFailure, __FILE__, __LINE__, "a check"));
    for (const char *name : {"small", "next0"})
        EXPECT_EQ(written(QLatin1String(name)), asked) << name;
    for (int n = 1; n < 17; ++n)
        EXPECT_TRUE(written(QStringLiteral("next%1").arg(n))) << n;
    // After a failure in the same test, a save writes immediately.
    ASSERT_TRUE(test::savePicture(small, path(QStringLiteral("after"))));
    EXPECT_TRUE(written(QStringLiteral("after")));
    // A null image is refused and reported as false.
    EXPECT_FALSE(test::savePicture(QImage(), path(QStringLiteral("empty"))));

    // A second test end resets the listener, so the next save waits again.
    listener.OnTestEnd(*::testing::UnitTest::GetInstance()->current_test_info());
    ASSERT_TRUE(test::savePicture(small, path(QStringLiteral("later"))));
    EXPECT_EQ(written(QStringLiteral("later")), asked);
}

} // namespace
} // namespace kelvora
