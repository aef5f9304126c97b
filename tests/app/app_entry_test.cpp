/*
 * Checks that command-line arguments handed to the application reach AppLinks only when they are
 * links of the kelvora scheme.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "app/app_entry.h"
#include "core/platform/app_links.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

using AppEntryTest = test::KelvoraTest;

TEST_F(AppEntryTest, HandedOverArgumentsDeliverOnlyLinksOfTheApplicationsScheme)
{
    AppLinks::instance().takePendingLinks();
    QSignalSpy delivered(&AppLinks::instance(), &AppLinks::linkReceived);

    const char *argv[] = {"--minimized",
                          "kelvora://reset-password?code=A1",
                          "https://example.com/reset-password",
                          "kelvora://email-confirmed",
                          "kelvora://bad host/%%",
                          nullptr};
    // Of the five arguments, only the two well-formed kelvora links are delivered, in their given
    // order; the flag, the https link and the malformed link are dropped.
    receiveArguments(6, argv);
    // An empty argument list delivers nothing and does not fail.
    receiveArguments(0, nullptr);

    ASSERT_EQ(delivered.size(), 2);
    EXPECT_EQ(delivered.at(0).at(0).toUrl(), QUrl("kelvora://reset-password?code=A1"));
    EXPECT_EQ(delivered.at(1).at(0).toUrl(), QUrl("kelvora://email-confirmed"));
}

} // namespace
} // namespace kelvora
