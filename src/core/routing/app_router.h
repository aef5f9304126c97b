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
#include "core/routing/route_guard.h"
#include "core/routing/router_view.h"

class QWidget;

namespace kelvora {

class AppLinks;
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
    // Puts `routes` in the place of the entry that holds `screen` and, with
    // `withEntriesBelow`, of every entry under it; what lies above stays. So a
    // screen acts on its outcome while another one is open above it. Nothing
    // happens once the screen has left the stack.
    void replaceScreen(const QWidget *screen, QList<PageRouteInfo> routes, bool withEntriesBelow = false);
    // Opens a location ("/reset-password?code=A1") by path; a location that
    // matches no route, or names a route that needs arguments, throws.
    void pushPath(const QString &location);
    // Removes the topmost entry, a screen or a modal.
    bool pop(QVariant result = {});
    void popUntilRouteWithName(const QString &routeName);
    bool canPop() const { return m_stack.size() > 1; }
    // Whether there is an entry under the one (screen or modal) that holds the widget.
    bool hasEntryBelow(const QWidget *widget) const;
    // Whether the screen is on the stack, shown or under others.
    bool holds(const QWidget *screen) const;
    // The topmost screen's route, under any modal above it.
    QString currentRouteName() const;
    // A modal sheet or dialog is the topmost entry.
    bool showsModal() const { return !m_stack.empty() && m_stack.back().modal; }
    // The screens' routes, bottom first (modals have none).
    QStringList stackRouteNames() const;
    // The screens on the stack, bottom first, without the modals.
    QList<QWidget *> stackScreens() const;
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

    // Entries (screens and modals) the stack holds at most: a push beyond is refused.
    static constexpr int maxDepth = 40;
    // Distinct navigations held for after sign-in at most.
    static constexpr int maxHeld = 8;

signals:
    // The route observer: a screen learns when the route above it goes.
    void didPush(const QString &routeName);
    void didPop(const QString &routeName, const QString &revealedRouteName);
    void stackChanged();

private:
    enum class OpKind { push, replace, replaceAll, replaceScreen, reevaluate };
    struct NavOp {
        OpKind kind = OpKind::push;
        QList<PageRouteInfo> routes;
        std::shared_ptr<RouteResultSlot> slot;
        QPointer<QWidget> anchor; // replaceScreen: the screen whose place is taken
        bool withEntriesBelow = false;
        QUrl link; // the deep link that asked for it, if any

        bool sameAs(const NavOp &other) const;
    };
    struct Entry {
        PageRouteInfo route;      // no name for a modal
        QPointer<QWidget> screen; // the screen, or the modal's content
        std::shared_ptr<RouteResultSlot> slot;
        bool modal = false;
    };
    // The navigations a guard held, in the order they were asked for, and the
    // depth of the stack under the redirect pages.
    struct Held {
        QList<NavOp> ops;
        int baseDepth = 0;
    };
    struct Verdict {
        NavigationResolver::Decision decision = NavigationResolver::Decision::proceed;
        std::optional<PageRouteInfo> redirect;
        QString routeName;
    };

    void enqueue(NavOp op);
    static QCoro::Task<> drain(QPointer<AppRouter> self);
    static QCoro::Task<> execute(QPointer<AppRouter> self, NavOp op, bool isRedirect);
    // Runs the guards of every route of the navigation; none when it failed (and was reported).
    static QCoro::Task<std::optional<Verdict>> admit(QPointer<AppRouter> self, NavOp op);
    static QCoro::Task<> releaseHeld(QPointer<AppRouter> self);
    // Holds the navigation; gives the redirect page to push, if any.
    std::optional<NavOp> hold(const NavOp &op, const Verdict &verdict, bool isRedirect);
    bool repeatsTop(const NavOp &op) const;
    bool refusedForDepth(const NavOp &op);
    void failUnknownRoute(const NavOp &op, const PageRouteInfo &route);
    void failGuard(const NavOp &op, const PageRouteInfo &route, std::exception_ptr error);
    void apply(const NavOp &op);
    QWidget *buildScreen(const PageRouteInfo &route);
    void pushEntry(PageRouteInfo route, QWidget *screen, std::shared_ptr<RouteResultSlot> slot);
    void replaceEntries(const NavOp &op, const QList<QWidget *> &screens);
    void truncate(int depth);
    void removeTop(QVariant result);
    void removeAt(std::size_t index);
    const Entry *topScreenEntry() const;
    void showErrorPage(QWidget *page);
    void failOp(const NavOp &op, std::exception_ptr error);
    std::optional<RouteDefinition> definition(const QString &routeName) const;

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
