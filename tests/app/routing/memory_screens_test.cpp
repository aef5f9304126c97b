#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "core/routing/app_routes.h"
#include "features/memory_configuration/memory_configuration_document.h"
#include "features/memory_configuration/memory_configuration_flow.h"
#include "features/memory_configuration/presentation/memory_configuration_routes.h"
#include "features/memory_configuration/presentation/screens/memory_configuration_info_screen.h"
#include "features/memory_configuration/presentation/screens/memory_configuration_list_screen.h"
#include "features/memory_configuration/presentation/screens/memory_configuration_operation_choice_screen.h"
#include "features/memory_configuration/presentation/screens/memory_configuration_remotes_add_screen.h"
#include "features/memory_configuration/presentation/screens/memory_configuration_remotes_edit_screen.h"
#include "features/memory_configuration/presentation/screens/memory_configuration_remotes_link_virtual_screen.h"
#include "features/memory_configuration/presentation/screens/memory_configuration_remotes_summary_screen.h"
#include "features/memory_configuration/presentation/screens/memory_configuration_setup_screen.h"
#include "features/memory_configuration/presentation/screens/memory_configuration_summary_screen.h"
#include "features/memory_configuration/presentation/widgets/memory_type_selector.h"
#include "support/memory_screens_fixture.h"
#include "support/simulated_bluetooth.h"
#include "support/simulated_receiver_memory.h"

namespace kelvora {
namespace {

using test::waitUntil;

const QString kGateway = QStringLiteral("GW-7");

// The flow's screen that `screen` is, on the flow it works on; none for any other widget.
std::shared_ptr<MemoryConfigurationFlow> flowOf(QWidget *screen)
{
    std::shared_ptr<MemoryConfigurationFlow> flow;
    const auto take = [&]<class Screen>(Screen *) {
        if (auto *as = qobject_cast<Screen *>(screen); as && !flow)
            flow = as->flow();
    };
    take(static_cast<MemoryConfigurationOperationChoiceScreen *>(nullptr));
    take(static_cast<MemoryConfigurationInfoScreen *>(nullptr));
    take(static_cast<MemoryConfigurationListScreen *>(nullptr));
    take(static_cast<MemoryConfigurationRemotesAddScreen *>(nullptr));
    take(static_cast<MemoryConfigurationRemotesSummaryScreen *>(nullptr));
    take(static_cast<MemoryConfigurationRemotesEditScreen *>(nullptr));
    take(static_cast<MemoryConfigurationSetupScreen *>(nullptr));
    take(static_cast<MemoryConfigurationRemotesLinkVirtualScreen *>(nullptr));
    take(static_cast<MemoryConfigurationSummaryScreen *>(nullptr));
    return flow;
}

// The memory flow behind the application's own bindings, over a simulated
// board with its receiver memory, a real database and the cloud double.
class MemoryFlowBindingsTest : public test::MemoryScreensTest {
protected:
    void SetUp() override
    {
        MemoryScreensTest::SetUp();
        ble = std::make_unique<test::SimulatedBluetooth>();
        receiver = std::make_unique<test::SimulatedReceiverMemory>(*ble->board, 30, QByteArray("\x01\x00\x00", 3));
    }
    void TearDown() override
    {
        router.reset();
        receiver.reset();
        ble.reset();
        MemoryScreensTest::TearDown();
    }

    // Every route of the flow after the operation choice, for one visit.
    static QList<PageRouteInfo> laterRoutes(const DeviceVisit &visit)
    {
        return {MemoryConfigurationInfoRoute(visit),
                MemoryConfigurationListRoute(visit),
                MemoryConfigurationRemotesAddRoute(visit, true),
                MemoryConfigurationRemotesSummaryRoute(visit),
                MemoryConfigurationRemotesEditRoute(visit, physical(QStringLiteral("100"), "Kitchen"), 0),
                MemoryConfigurationSetupRoute(visit),
                MemoryConfigurationRemotesLinkVirtualRoute(visit),
                MemoryConfigurationSummaryRoute(visit)};
    }
    MemoryConfigurationOperationChoiceRoute choiceOf(const QString &device) const
    {
        return device == kGateway ? MemoryConfigurationOperationChoiceRoute(kGateway, ConnectionType::internet, true)
                                  : MemoryConfigurationOperationChoiceRoute(device, ConnectionType::bluetooth, true);
    }
    // Opens the route on top and gives the flow its screen works on.
    std::shared_ptr<MemoryConfigurationFlow> push(const PageRouteInfo &route)
    {
        const qsizetype depth = router->stackRouteNames().size();
        router->push(route);
        if (!waitUntil([&] { return router->isIdle() && router->stackRouteNames().size() == depth + 1; }))
            return nullptr;
        return flowOf(router->currentScreen());
    }
    // The screen on top at the smallest window and at a wide one, for review.
    void pictures(const QString &routeName)
    {
        for (const QSize size : {QSize(390, 696), QSize(1280, 800)}) {
            router->view()->resize(size);
            ASSERT_TRUE(test::settleForPicture(router->view()->window()));
            snap(QStringLiteral("memory_flow_%1_%2x%3").arg(routeName).arg(size.width()).arg(size.height()));
        }
        router->view()->resize(390, 696);
    }
    bool popTo(qsizetype depth)
    {
        while (router->stackRouteNames().size() > depth)
            router->pop();
        return waitUntil([&] { return router->isIdle() && router->stackRouteNames().size() == depth; });
    }

    std::unique_ptr<test::SimulatedBluetooth> ble;
    std::unique_ptr<test::SimulatedReceiverMemory> receiver;
};

TEST_F(MemoryFlowBindingsTest, TheLaterScreensWorkOnTheFlowOfTheirOperationChoiceWhichEndsWithItsLastScreen)
{
    open({MemoriesListRoute(), choiceOf(ble->deviceId())});
    const std::weak_ptr<MemoryConfigurationFlow> first = flowOf(router->currentScreen());
    ASSERT_FALSE(first.expired());
    const QPointer<MemoryConfigurationOrchestratorBloc> orchestrator = first.lock()->orchestrator();
    const DeviceVisit visit = first.lock()->visit();
    first.lock()->document()->open(
        memoryOf(QStringLiteral("Gate north"), std::nullopt, {physical(QStringLiteral("100"), "Kitchen")}));
    pictures(MemoryConfigurationOperationChoiceRoute::name);

    // The whole flow stacked up at once: each screen on the one flow.
    for (const PageRouteInfo &route : laterRoutes(visit)) {
        SCOPED_TRACE(route.routeName().toStdString());
        EXPECT_EQ(push(route), first.lock());
        // The stored memories' list loads as it opens: that ends first.
        if (auto *list = qobject_cast<MemoryConfigurationListScreen *>(router->currentScreen()))
            ASSERT_TRUE(waitUntil([list] { return list->controller()->status() != PagingStatus::loadingFirstPage; }));
        // The summary reads the receiver's status as it opens.
        if (qobject_cast<MemoryConfigurationSummaryScreen *>(router->currentScreen()))
            ASSERT_TRUE(
                waitUntil([&] { return orchestrator->state().fetchEeTypeStatus == FetchEeTypeStatus::success; }));
        // The memory types come after the setup is laid out: the picture waits for them as a user does.
        if (auto *setup = qobject_cast<MemoryConfigurationSetupScreen *>(router->currentScreen()))
            ASSERT_TRUE(waitUntil([setup] {
                const QList<MemoryTypeSelectorChip *> chips = setup->typeSelector()->chips();
                return chips.size() == 3 && chips.first()->isVisible() &&
                       chips.first()->visibleRegion().boundingRect().height() >= chips.first()->sizeHint().height();
            }));
        pictures(route.routeName());
    }
    ASSERT_EQ(router->stackRouteNames().size(), 2 + laterRoutes(visit).size());

    // Closing the later screens leaves the flow to the operation choice.
    ASSERT_TRUE(popTo(2));
    EXPECT_FALSE(first.expired());
    EXPECT_TRUE(orchestrator);

    // Closing its last screen ends the flow and its orchestrator.
    ASSERT_TRUE(popTo(1));
    EXPECT_TRUE(waitUntil([&] { return first.expired() && !orchestrator; }));

    // A new visit of the operation choice starts a new flow, and the later
    // routes open on it.
    const std::shared_ptr<MemoryConfigurationFlow> second = push(choiceOf(ble->deviceId()));
    ASSERT_TRUE(second);
    EXPECT_NE(second->orchestrator(), nullptr);
    EXPECT_NE(second->document(), nullptr);
    EXPECT_FALSE(second->document()->memory()) << "a memory of its own, none yet";
    EXPECT_EQ(push(MemoryConfigurationInfoRoute(second->visit())), second);
}

// A second operation choice above the first starts a flow of its own, with
// a memory of its own, even for the same receiver; a later route opens on the
// flow of the visit it names, whichever opened last, and on none once that
// visit has ended.
TEST_F(MemoryFlowBindingsTest, ALaterRouteOpensOnTheFlowOfItsOwnVisitOnly)
{
    for (const QString &second : {kGateway, ble->deviceId()}) {
        SCOPED_TRACE(second.toStdString());
        open({MemoriesListRoute(), choiceOf(ble->deviceId())});
        const std::shared_ptr<MemoryConfigurationFlow> board = flowOf(router->currentScreen());
        const std::weak_ptr<MemoryConfigurationFlow> above = push(choiceOf(second));
        ASSERT_TRUE(board && !above.expired() && above.lock() != board);
        EXPECT_NE(above.lock()->document(), board->document());
        EXPECT_NE(above.lock()->visit(), board->visit());
        const DeviceVisit aboveVisit = above.lock()->visit();
        EXPECT_EQ(push(MemoryConfigurationInfoRoute(aboveVisit)), above.lock());
        EXPECT_EQ(push(MemoryConfigurationInfoRoute(board->visit())), board);

        ASSERT_TRUE(popTo(2));
        ASSERT_TRUE(waitUntil([&] { return above.expired(); }));
        EXPECT_EQ(push(MemoryConfigurationInfoRoute(board->visit())), board);
        router->push(MemoryConfigurationSummaryRoute(aboveVisit));
        ASSERT_TRUE(waitUntil([&] { return router->isIdle() && router->stackRouteNames().size() == 4; }));
        EXPECT_EQ(router->currentScreen()->objectName(), QStringLiteral("routeErrorView"));
        router.reset();
    }
}

// Opened with no flow of its visit open (by a test, or code that lost its
// flow), a later route has no screen: the router's error page shows above
// what was open and leads back to it.
TEST_F(MemoryFlowBindingsTest, ALaterRouteWithNoFlowOpenShowsTheErrorPageWhichLeadsBack)
{
    open({MemoriesListRoute()});
    for (const PageRouteInfo &route : laterRoutes(DeviceVisit::next(ble->deviceId()))) {
        SCOPED_TRACE(route.routeName().toStdString());
        router->push(route);
        ASSERT_TRUE(waitUntil([&] { return router->isIdle() && router->stackRouteNames().size() == 2; }));
        QWidget *page = router->currentScreen();
        ASSERT_EQ(page->objectName(), QStringLiteral("routeErrorView"));
        // It says what happened, not that the screen is missing from the build.
        auto *message = page->findChild<QLabel *>(QStringLiteral("routeErrorMessage"));
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->text(), en(QStringLiteral("failures.flow_closed")));
        auto *back = page->findChild<QPushButton *>(QStringLiteral("routeErrorBack"));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->text(), en(QStringLiteral("miscellaneous.buttons.back")));
        if (route.routeName() == MemoryConfigurationInfoRoute::name)
            pictures(QStringLiteral("NoFlowErrorPage"));
        QTest::mouseClick(back, Qt::LeftButton);
        ASSERT_TRUE(waitUntil(
            [&] { return router->isIdle() && router->stackRouteNames() == QStringList{MemoriesListRoute::name}; }));
    }
}

} // namespace
} // namespace kelvora
