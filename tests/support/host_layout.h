#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>

namespace kelvora::test {

// The built bin folder (kelvora, data/app.so, test_apps/).
QString builtBinDir();

// Lays out <root>/kelvora and <root>/data/app.so (a copy of the built library
// of that name) with the assets folder, as a release would; env, when given,
// becomes the assets' .env. Gives the executable's path.
QString layOutHost(const QString &root, const QString &library, const QByteArray *env);

// The environment of a host run: offscreen, a runtime folder and a home of the
// test's own, so that runs of other tests (and a real instance or the user's
// files) never meet this one, and no session bus unless the caller gives one.
QProcessEnvironment hostEnvironment(const QString &runtimeDir, const QString &homeDir);

} // namespace kelvora::test
