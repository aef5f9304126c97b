#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QStandardPaths>

#include "core/di/service_locator.h"
#include "core/theme/app_theme.h"

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("KelvoraTests"));
    QApplication::setApplicationName(QStringLiteral("kelvora-tests"));
    // Screens under test look as they do in the application.
    kelvora::AppTheme::apply(app);
    ::testing::InitGoogleMock(&argc, argv);
    const int result = RUN_ALL_TESTS();
    kelvora::serviceLocator().reset();
    return result;
}
