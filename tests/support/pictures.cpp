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

// A test's pictures not written yet; the oldest go beyond this many bytes,
// since a walk of many wide screens would hold hundreds of megabytes.
constexpr qsizetype kWaitingBytes = qsizetype(64) << 20;

struct TestPictures {
    QList<Waiting> waiting;
    qsizetype bytes = 0;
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
    pictures.waiting.append({path, picture});
    pictures.bytes += picture.sizeInBytes();
    while (pictures.bytes > kWaitingBytes && pictures.waiting.size() > 1)
        pictures.bytes -= pictures.waiting.takeFirst().picture.sizeInBytes();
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
    pictures.bytes = 0;
}

void PicturesOnFailure::OnTestEnd(const ::testing::TestInfo &)
{
    current() = {};
}

} // namespace kelvora::test
