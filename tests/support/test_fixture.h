#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include "core/di/service_locator.h"

namespace kelvora::test {

// A temporary folder per test and an empty service container around it.
class KelvoraTest : public ::testing::Test {
protected:
    void SetUp() override { serviceLocator().reset(); }
    void TearDown() override { serviceLocator().reset(); }

    QString tempPath(const QString &name = {}) const { return name.isEmpty() ? m_temp.path() : m_temp.filePath(name); }

    // Where a test may write pictures for review.
    static QString screenshotDir();

private:
    QTemporaryDir m_temp;
};

} // namespace kelvora::test
