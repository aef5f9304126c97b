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
    const bool asked = test::picturesAsked();
    test::PicturesOnFailure listener;
    listener.OnTestEnd(*::testing::UnitTest::GetInstance()->current_test_info());

    QImage small(8, 8, QImage::Format_ARGB32);
    small.fill(Qt::red);
    ASSERT_TRUE(test::savePicture(small, path(QStringLiteral("small"))));
    EXPECT_EQ(written(QStringLiteral("small")), asked);
    // 16 MiB each: the oldest go once more than 64 MiB wait.
    QImage wide(2048, 2048, QImage::Format_ARGB32);
    for (int n = 0; n < 6; ++n) {
        wide.fill(QColor::fromHsv(n * 60, 255, 255));
        ASSERT_TRUE(test::savePicture(QPixmap::fromImage(wide), path(QStringLiteral("wide%1").arg(n))));
    }
    listener.OnTestPartResult(::testing::TestPartResult(::testing::TestPartResult::kSuccess, __FILE__, __LINE__, ""));
    for (const char *name : {"wide2", "wide5"})
        EXPECT_EQ(written(QLatin1String(name)), asked) << name;

    listener.OnTestPartResult(
        ::testing::TestPartResult(::testing::TestPartResult::kNonFatalFailure, __FILE__, __LINE__, "a check"));
    for (const char *name : {"small", "wide0", "wide1"})
        EXPECT_EQ(written(QLatin1String(name)), asked) << name;
    for (const char *name : {"wide2", "wide3", "wide4", "wide5"})
        EXPECT_TRUE(written(QLatin1String(name))) << name;
    ASSERT_TRUE(test::savePicture(small, path(QStringLiteral("after"))));
    EXPECT_TRUE(written(QStringLiteral("after")));
    EXPECT_FALSE(test::savePicture(QImage(), path(QStringLiteral("empty"))));

    listener.OnTestEnd(*::testing::UnitTest::GetInstance()->current_test_info());
    ASSERT_TRUE(test::savePicture(small, path(QStringLiteral("next"))));
    EXPECT_EQ(written(QStringLiteral("next")), asked);
}

} // namespace
} // namespace kelvora
