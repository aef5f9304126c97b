#include "support/host_layout.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace kelvora::test {

QString builtBinDir()
{
    return QDir(qEnvironmentVariable("KELVORA_BINARY_DIR")).filePath("bin");
}

QString layOutHost(const QString &root, const QString &library, const QByteArray *env)
{
    const QDir dir(root);
    dir.mkpath("data/zandrel_assets");
    EXPECT_TRUE(QFile::copy(builtBinDir() + "/kelvora", dir.filePath("kelvora")));
    EXPECT_TRUE(QFile::copy(builtBinDir() + "/data/" + library, dir.filePath("data/app.so")));
    // The earlier build starts its BLE server from beside the library.
    EXPECT_TRUE(QFile::link(builtBinDir() + "/data/kelvora_ble_server", dir.filePath("data/kelvora_ble_server")));
    if (env) {
        QFile file(dir.filePath("data/zandrel_assets/.env"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(*env);
    }
    return dir.filePath("kelvora");
}

QProcessEnvironment hostEnvironment(const QString &runtimeDir, const QString &homeDir)
{
    QDir().mkpath(runtimeDir);
    QDir().mkpath(homeDir);
    QFile::setPermissions(runtimeDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", runtimeDir);
    env.insert("HOME", homeDir);
    for (const char *folder : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"})
        env.remove(folder);
    // Kept off the shard's bus: a secret service started on demand there
    // would lack the keyring the keychain tests set up.
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kelvora-test-bus");
    return env;
}

} // namespace kelvora::test
