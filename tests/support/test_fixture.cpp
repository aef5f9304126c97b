#include "support/test_fixture.h"

namespace kelvora::test {

QString KelvoraTest::screenshotDir()
{
    const QString base = qEnvironmentVariable("KELVORA_BINARY_DIR", QDir::currentPath());
    const QString dir = QDir(base).filePath(QStringLiteral("screenshots"));
    QDir().mkpath(dir);
    return dir;
}

} // namespace kelvora::test
