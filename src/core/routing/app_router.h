#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariant>

#include "core/routing/app_routes.h"
#include "core/routing/route_definition.h"
#include "core/routing/router_view.h"

class QWidget;

namespace kelvora {

class AppLinks;
class NavigationResolver;
class RouteGuard;
class RouteResultSlot;

// The root stack router: the route table with its guards, one stack of
// screens and modal sheets or dialogs (a screen may open above a sheet) with
// push, replace, pop and replace-stack, and the deep links of the operating
// system.
class AppRouter final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppRouter)
public:
    using ScreenBuilder = std::function<QWidget *(const PageRouteInfo &route)>;
    using ScreenBindings = QHash<QString, ScreenBuilder>;
    using GuardFactory = std::function<std::shared_ptr<RouteGuard>()>;

    struct Options {
        ScreenBindings screens;
        GuardFactory guard;
        // The application's table of its build, in order.
        QList<RouteDefinition> routes;
        bool animated = true;
        // The operating system's deep links; none without it.
        QPointer<AppLinks> links;
    };

    // The application builds its options in src/app, the one place that names the screens.
    explicit AppRouter(Options options, QObject *parent = nullptr);
    ~AppRouter() override;

    // The router whose view holds the widget, as screens find theirs.
    static AppRouter *of(const QWidget *widget);

    const QList<RouteDefinition> &routes() const { return m_options.routes; }
    RouterView *view() const { return m_view; }

    // Opens the initial route, then the deep links that arrived before.
    void start();

    void push(PageRouteInfo route);
    // Completes with the value the pushed screen is popped with (null otherwise).
    QCoro::Task<QVariant> pushForResult(PageRouteInfo route);
    void replace(PageRouteInfo route);
    void replaceAll(QList<PageRouteInfo> routes);
    // Opens a location ("/reset-password?code=A1") by path; a location that
    // matches no route, or names a route that needs arguments, throws.
    void pushPath(const QString &location);
    // Removes the topmost entry, a screen or a modal.
    bool pop(QVariant result = {});
    void popUntilRouteWithName(const QString &routeName);
    bool canPop() const { return m_stack.size() > 1; }
    // Whether there is an entry under the one (screen or modal) that holds the widget.
    bool hasEntryBelow(const QWidget *widget) const;
    // The topmost screen's route, under any modal above it.
    QString currentRouteName() const;
    // The screens' routes, bottom first (modals have none).
    QStringList stackRouteNames() const;
    QWidget *currentScreen() const;
    bool isIdle() const { return !m_draining && m_queue.empty(); }

    // Opens a modal sheet or dialog on top of the stack; screens pushed while it
    // is open go above it. The task completes with the value given to
    // closeModal, or null when it is dismissed or removed with its screens.
    QCoro::Task<QVariant> showModal(QWidget *content, ModalStyle style = ModalStyle::sheet, bool dismissible = true);
    void closeModal(QWidget *content, QVariant result = {});

    // Runs the guards of a held navigation again (on every authentication event).
    void reevaluateGuards();
    // Forgets the navigation a guard holds, so that no later evaluation opens it.
    void dropHeldNavigation();

    void handleDeepLink(const QUrl &link);

signals:
    // The route observer: a screen learns when the route above it goes.
    void didPush(const QString &routeName);
    void didPop(const QString &routeName, const QString &revealedRouteName);
    void stackChanged();

private:
    enum class OpKind { push, replace, replaceAll, reevaluate };
    struct NavOp {
        OpKind kind = OpKind::push;
        QList<PageRouteInfo> routes;
        std::shared_ptr<RouteResultSlot> slot;
    };
    struct Entry {
        PageRouteInfo route;      // no name for a modal
        QPointer<QWidget> screen; // the screen, or the modal's content
        std::shared_ptr<RouteResultSlot> slot;
        bool modal = false;
    };
    struct Held {
        NavOp op;
        int baseDepth = 0;
    };

    void enqueue(NavOp op);
    static QCoro::Task<> drain(QPointer<AppRouter> self);
    static QCoro::Task<> execute(QPointer<AppRouter> self, NavOp op, bool isRedirect);
    // Holds the navigation; gives the redirect page to push, if any.
    std::optional<NavOp> hold(const NavOp &op, const NavigationResolver &resolver, bool isRedirect);
    void failUnknownRoute(const NavOp &op, const PageRouteInfo &route);
    void failGuard(const NavOp &op, const PageRouteInfo &route, std::exception_ptr error);
    void apply(const NavOp &op);
    QWidget *buildScreen(const PageRouteInfo &route);
    void pushEntry(PageRouteInfo route, QWidget *screen, std::shared_ptr<RouteResultSlot> slot);
    void truncate(int depth);
    void removeTop(QVariant result);
    const Entry *topScreenEntry() const;
    void showErrorPage(QWidget *page);
    void failOp(const NavOp &op, std::exception_ptr error);
    std::optional<RouteDefinition> definition(const QString &routeName) const;
    QList<PageRouteInfo> pathToRoutes(const QString &location) const;

    Options m_options;
    QPointer<RouterView> m_view;
    std::vector<Entry> m_stack;
    std::deque<NavOp> m_queue;
    std::optional<Held> m_held;
    QList<QUrl> m_linksBeforeStart;
    bool m_started = false;
    bool m_draining = false;
};

} // namespace kelvora
