#include <gtest/gtest.h>

#include <QObject>

#include "core/routing/bloc_route.h"
#include "features/control_boards_configuration/presentation/control_boards_configuration_routes.h"
#include "features/firmware/presentation/firmware_routes.h"
#include "features/memory_configuration/presentation/memory_configuration_routes.h"

namespace kelvora {
namespace {

inline constexpr char holderArgs[] = "HolderRouteArgs";
inline constexpr char holderRoute[] = "HolderRoute";
using HolderRoute = BlocRoute<QObject, holderArgs, holderRoute>;

TEST(FeatureRoutes, AHolderRouteComparesByHolderAndForgetsAHolderThatClosed)
{
    auto *first = new QObject;
    QObject second;
    const HolderRoute a(first), b(first), c(&second);
    EXPECT_EQ(*a.args(), *b.args());
    EXPECT_EQ(a.args()->hash(), b.args()->hash());
    EXPECT_FALSE(*a.args() == *c.args());

    delete first;
    EXPECT_EQ(a.argsAs<HolderRoute::Args>()->bloc, nullptr);
    EXPECT_EQ(a.routeName(), QStringLiteral("HolderRoute"));
}

TEST(FeatureRoutes, ValueRoutesCompareEveryArgument)
{
    const FirmwareListRoute list(ConnectionType::bluetooth, QStringLiteral("AA"));
    EXPECT_EQ(*list.args(), *FirmwareListRoute(ConnectionType::bluetooth, QStringLiteral("AA")).args());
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
    EXPECT_FALSE(*summary.args() == *bare.args());
    EXPECT_TRUE(summary.args()->toString().contains(QStringLiteral("17")));
}

} // namespace
} // namespace kelvora
