#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include "app/injection.h"
#include "core/config/build_variant.h"
#include "core/di/service_locator.h"

namespace kelvora::test {

// A temporary folder per test and an empty service container around it. The
// platform's preferences and secure store are fresh for each test: the
// preferences in a file of the temporary folder, the secure store in a
// keychain service of its own.
class KelvoraTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString tempPath(const QString &name = {}) const { return name.isEmpty() ? m_temp.path() : m_temp.filePath(name); }

    // Where a test may write pictures for review.
    static QString screenshotDir();

    // Tests that reach the secure store start the keychain first:
    // ASSERT_TRUE(startKeychain());
    static ::testing::AssertionResult startKeychain();

    // Fills the container from the application's own registrations. The
    // keychain starts first: filling reaches the secure store, and a store
    // the bus starts on its own comes up locked for every later test.
    // ASSERT_TRUE(configureServices());
    static ::testing::AssertionResult configureServices(BuildVariant variant = BuildVariant::current);

    // Fills the container from the same list with what tests replace: the
    // database file and the translations cache in this test's folder unless
    // given, the cloud at options.cloudBaseUrl (none: "BASE_URL"), the
    // secure store and the device link when given. The keychain starts first.
    // ASSERT_TRUE(registerAppServices({.cloudBaseUrl = cloud.baseUrl()}));
    ::testing::AssertionResult registerAppServices(DependencyOptions options = {}) const;

private:
    QTemporaryDir m_temp;
};

} // namespace kelvora::test
