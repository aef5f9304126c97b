#include "support/pictures.h"

#include <cstdio>

#include <QDir>
#include <QFileInfo>
#include <QList>

namespace kelvora::test {

namespace {

struct Waiting {
    QString path;
    QImage picture;
};

// A test's pictures not written yet; the oldest go beyond this many, since a
// walk of many wide screens would hold hundreds of megabytes.
constexpr qsizetype kWaitingPictures = 16;

struct TestPictures {
    QList<Waiting> waiting;
    bool failed = false;
};

TestPictures &current()
{
    static TestPictures pictures;
    return pictures;
}

::testing::AssertionResult write(const QImage &picture, const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (picture.save(path))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "could not write " << path.toStdString();
}

} // namespace

bool picturesAsked()
{
    static const bool asked = [] {
        const QByteArray value = qgetenv("KELVORA_SCREENSHOTS");
        return !value.isEmpty() && value != "0";
    }();
    return asked;
}

::testing::AssertionResult savePicture(const QImage &picture, const QString &path)
{
    TestPictures &pictures = current();
    if (picturesAsked() || pictures.failed)
        return write(picture, path);
    if (picture.isNull())
        return ::testing::AssertionFailure() << "an empty picture for " << path.toStdString();
    if (pictures.waiting.size() == kWaitingPictures)
        pictures.waiting.removeFirst();
    pictures.waiting.append({path, picture});
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult savePicture(const QPixmap &picture, const QString &path)
{
    return savePicture(picture.toImage(), path);
}

void PicturesOnFailure::OnTestPartResult(const ::testing::TestPartResult &result)
{
    if (!result.failed())
        return;
    TestPictures &pictures = current();
    pictures.failed = true;
    for (const Waiting &waiting : std::as_const(pictures.waiting)) {
        // A listener may not add a failure of its own: the check that failed is the news.
        if (const auto written = write(waiting.picture, waiting.path); !written)
            std::fprintf(stderr, "%s\n", written.message());
    }
    pictures.waiting.clear();
}

void PicturesOnFailure::OnTestEnd(const ::testing::TestInfo &)
{
    current() = {};
}

} // namespace kelvora::test
