/*
 * Checks that feature route arguments compare by every field, including the connection type, a
 * bool flag and optional models, and that toString shows nested model values.
 */
#include <gtest/gtest.h>

#include "features/control_boards_configuration/presentation/control_boards_configuration_routes.h"
#include "features/firmware/presentation/firmware_routes.h"
#include "features/memory_configuration/presentation/memory_configuration_routes.h"

namespace kelvora {
namespace {

TEST(FeatureRoutes, ValueRoutesCompareEveryArgument)
{
    const FirmwareListRoute list(ConnectionType::bluetooth, QStringLiteral("AA"));
    EXPECT_EQ(*list.args(), *FirmwareListRoute(ConnectionType::bluetooth, QStringLiteral("AA")).args());
    // Only the connection type differs, and that alone breaks equality.
    EXPECT_FALSE(*list.args() == *FirmwareListRoute(ConnectionType::internet, QStringLiteral("AA")).args());

    const MemoryConfigurationOperationChoiceRoute choice(QStringLiteral("AA"), ConnectionType::internet, true);
    EXPECT_FALSE(
        *choice.args() ==
        *MemoryConfigurationOperationChoiceRoute(QStringLiteral("AA"), ConnectionType::internet, false).args());

    ControlBoardModel model;
    model.externalCode = QStringLiteral("17");
    const ControlBoardsConfigurationSummaryRoute summary(ControlBoardInfo{}, model, QStringLiteral("AA"),
                                                         ConnectionType::bluetooth, Eeprom{});
    const ControlBoardsConfigurationSummaryRoute bare(std::nullopt, std::nullopt, QStringLiteral("AA"),
                                                      ConnectionType::bluetooth, Eeprom{});
    // A route with a model and board info differs from one with both set to nullopt; the model's
    // external code 17 appears in the text.
    EXPECT_FALSE(*summary.args() == *bare.args());
    EXPECT_TRUE(summary.args()->toString().contains(QStringLiteral("17")));
}

} // namespace
} // namespace kelvora
