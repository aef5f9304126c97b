#pragma once

#include <memory>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QPropertyAnimation>
#include <QSize>
#include <QTest>
#include <QWidget>

#include "app/routing/route_table.h"
#include "core/routing/app_router.h"
#include "support/run_task.h"

namespace kelvora::test {

// Whether no page or sheet under the root is still sliding into place.
inline bool slidesEnded(const QObject *root)
{
    for (const QPropertyAnimation *animation : root->findChildren<QPropertyAnimation *>())
        if (animation->state() == QAbstractAnimation::Running && animation->propertyName() == "pos")
            return false;
    return true;
}

// Lets slides end and lays out what is pending, so a picture or a geometry
// check sees the widgets at rest.
inline bool settleForPicture(const QObject *root)
{
    const bool ended = waitUntil([root] { return slidesEnded(root); });
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    return ended;
}

// Stands in for a screen another part of the application binds.
inline QWidget *standIn(const QString &routeName)
{
    auto *screen = new QWidget;
    screen->setObjectName(routeName);
    return screen;
}

// Options over the application's route table of that build, with no screen bound.
inline AppRouter::Options routerOptions(BuildVariant variant = BuildVariant::current)
{
    AppRouter::Options options;
    options.routes = appRouteTable(variant);
    return options;
}

// A router over these options, shown at the size once its window is up.
inline ::testing::AssertionResult showRouter(std::unique_ptr<AppRouter> &router, const AppRouter::Options &options,
                                             QSize size)
{
    router = std::make_unique<AppRouter>(options);
    router->view()->resize(size);
    router->view()->show();
    if (!QTest::qWaitForWindowExposed(router->view()))
        return ::testing::AssertionFailure() << "the router's window did not show";
    return ::testing::AssertionSuccess();
}

} // namespace kelvora::test
