#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QHash>
#include <QProcess>
#include <QString>

namespace kelvora::test {

// A session bus of its own, without service files, so that nothing can be
// started on it but what a test starts itself.
class PrivateBus {
public:
    explicit PrivateBus(const QString &folder);
    ~PrivateBus();
    QByteArray address() const { return m_address; }

private:
    QProcess m_daemon;
    QByteArray m_address;
};

// Runs one test of this binary in a process of its own on a private bus, so
// that what it does to the bus and the keyring stays there, with `environment`
// set over this process's. The test itself calls skipUnlessIsolated() first.
::testing::AssertionResult runIsolated(const QString &suite, const QString &test, const QString &folder,
                                       const QHash<QString, QString> &environment = {});

// True when the running test is the one runIsolated started; otherwise the
// caller skips it (GTEST_SKIP), as it only means something in that process.
bool isIsolatedRun();

} // namespace kelvora::test
