/*
 * Keeps one stack of screens and modals and changes it mostly through a queue of navigation
 * operations. push, replace, replaceAll, replaceScreen, pushPath and deep links each enqueue a
 * NavOp, and drain runs them one at a time. execute asks admit to run the route guards, and apply
 * then builds the screens and edits the stack and the RouterView together. A guard's redirect
 * parks the operation in m_held above a recorded stack depth; reevaluateGuards later lets it
 * through by truncating back to that depth. pop, closeModal and showModal change the stack
 * directly, and result slots are completed with a value, null or an error so awaiting tasks
 * resume.
 */
#include "core/routing/app_router.h"

#include <optional>

#include <QLoggingCategory>

#include "core/platform/app_links.h"
#include "core/routing/navigation_failure.h"
#include "core/routing/route_error_view.h"
#include "core/routing/route_guard.h"
#include "core/routing/route_location.h"
#include "core/routing/route_result_slot.h"
#include "core/utils/async.h"
#include "core/utils/error_hooks.h"

namespace kelvora {

Q_LOGGING_CATEGORY(lcRouter, "kelvora.router", QtFatalMsg)

namespace {

// A link's query can hold a reset code: it never reaches a log line.
QString redacted(const QUrl &link)
{
    // Query, fragment and user info are all dropped, so "app:/reset?code=A1#x" is logged as
    // "app:/reset".
    return link.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

// The text key of a project failure; none for anything else.
std::optional<QString> ownFailureKey(std::exception_ptr error)
{
    // A null pointer means no exception was recorded, as when a screen builder returned null
    // without throwing.
    if (!error)
        return std::nullopt;
    try {
        // Rethrowing is the only way to test the stored exception's type; the catch clauses pick
        // the result.
        std::rethrow_exception(error);
    } catch (const CustomException &failure) {
        return failure.translationKey();
    } catch (...) {
        return std::nullopt;
    }
}

// Anything that is not a CustomException, or no exception at all, shows "failures.unknown" on the
// error page.
QString failureKey(std::exception_ptr error)
{
    return ownFailureKey(error).value_or(QStringLiteral("failures.unknown"));
}

} // namespace

AppRouter::AppRouter(Options options, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_view(new RouterView(this))
{
    m_view->setAnimated(m_options.animated);
    // A dismissal reported by the view closes that modal with a null result.
    connect(m_view, &RouterView::modalDismissRequested, this, [this](QWidget *content) { closeModal(content); });
    if (m_options.links) {
        connect(m_options.links, &AppLinks::linkReceived, this, [this](const QUrl &link) {
            // Links that arrive before start() are buffered, so they are enqueued after the
            // initial replaceAll and open above it instead of being cleared by it.
            if (m_started)
                handleDeepLink(link);
            else
                m_linksBeforeStart.append(link);
        });
    }
}

// Every pending result slot, whether on the stack, in the held navigation or in the queue,
// completes with null so tasks awaiting pushForResult or showModal resume.
AppRouter::~AppRouter()
{
    for (const Entry &entry : m_stack) {
        if (entry.slot)
            entry.slot->complete({});
    }
    if (m_held) {
        for (const NavOp &op : std::as_const(m_held->ops)) {
            if (op.slot)
                op.slot->complete({});
        }
    }
    for (const NavOp &op : m_queue) {
        if (op.slot)
            op.slot->complete({});
    }
    // The view is deleted here, while m_stack and the other members still exist, ahead of
    // QObject's own teardown of its children.
    delete m_view.data();
}

AppRouter *AppRouter::of(const QWidget *widget)
{
    // Walks up the parent chain starting at the widget itself; a widget outside any RouterView
    // gives nullptr.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (const auto *view = qobject_cast<const RouterView *>(w))
            return view->router();
    }
    return nullptr;
}

void AppRouter::start()
{
    // A second call neither reopens the initial route nor replays links.
    if (m_started)
        return;
    m_started = true;
    // The first route whose path is "/" becomes the whole stack; with none, the stack stays empty
    // until something is pushed.
    for (const RouteDefinition &def : routes()) {
        if (def.path == QLatin1String("/")) {
            replaceAll({PageRouteInfo(def.name)});
            break;
        }
    }
    // The platform's pending links go ahead of those the linkReceived handler buffered.
    QList<QUrl> links = std::exchange(m_linksBeforeStart, {});
    if (m_options.links)
        links = m_options.links->takePendingLinks() + links;
    for (const QUrl &link : std::as_const(links))
        handleDeepLink(link);
}

void AppRouter::push(PageRouteInfo route)
{
    // Queued, not immediate: the stack changes only once drain reaches this operation and its
    // guards let it through.
    enqueue({.kind = OpKind::push, .routes = {std::move(route)}});
}

// With a single route, that route carries the slot, so its pop result completes the task; an
// unknown route, a failing guard or a missing screen arrives as a failure through the slot.
QCoro::Task<QVariant> AppRouter::pushForResult(PageRouteInfo route)
{
    auto slot = std::make_shared<RouteResultSlot>();
    enqueue({.kind = OpKind::push, .routes = {std::move(route)}, .slot = slot});
    co_return co_await RouteResultSlot::wait(slot);
}

void AppRouter::replace(PageRouteInfo route)
{
    enqueue({.kind = OpKind::replace, .routes = {std::move(route)}});
}

void AppRouter::replaceAll(QList<PageRouteInfo> routes)
{
    // An empty list is ignored rather than clearing the stack.
    if (!routes.isEmpty())
        enqueue({.kind = OpKind::replaceAll, .routes = std::move(routes)});
}

void AppRouter::replaceScreen(const QWidget *screen, QList<PageRouteInfo> routes, bool withEntriesBelow)
{
    // The anchor is kept as a QPointer, so a screen destroyed before the operation runs leaves it
    // null and apply skips the operation.
    if (!screen || routes.isEmpty())
        return;
    NavOp op{.kind = OpKind::replaceScreen, .routes = std::move(routes)};
    op.anchor = const_cast<QWidget *>(screen);
    op.withEntriesBelow = withEntriesBelow;
    enqueue(std::move(op));
}

void AppRouter::pushPath(const QString &location)
{
    // Each route of the location becomes its own push operation, guarded and depth-checked
    // separately; routesAtLocation may throw to the caller.
    for (const PageRouteInfo &route : routesAtLocation(routes(), location))
        push(route);
}

void AppRouter::handleDeepLink(const QUrl &link)
{
    // Exceptions from reading or matching the link are caught and logged with the link redacted;
    // operations already enqueued for earlier routes stay queued.
    try {
        for (PageRouteInfo &route : routesAtLocation(routes(), linkLocation(link))) {
            NavOp op{.kind = OpKind::push, .routes = {std::move(route)}};
            // The link tag lets execute compare the operation with the top screen.
            op.link = link;
            enqueue(std::move(op));
        }
    } catch (...) {
        qCCritical(lcRouter).noquote() << "Failed to handle deep link:" << redacted(link)
                                       << ErrorHooks::describe(std::current_exception());
    }
}

// Runs at once, bypassing the queue. A modal on top is closed even when it is the only entry; a
// screen is removed only when another lies under it, otherwise false is returned.
bool AppRouter::pop(QVariant result)
{
    if (!m_stack.empty() && m_stack.back().modal) {
        closeModal(m_stack.back().screen, std::move(result));
        return true;
    }
    if (!canPop())
        return false;
    const QString popped = m_stack.back().route.routeName();
    removeTop(std::move(result));
    // The revealed name skips modals, so popping a screen above a sheet reports the screen under
    // the sheet.
    emit didPop(popped, currentRouteName());
    emit stackChanged();
    return true;
}

bool AppRouter::hasEntryBelow(const QWidget *widget) const
{
    // Scans from the top for the entry whose screen is the widget or contains it. Example: with
    // [A, B], a widget inside A gives false and one inside B gives true; a widget on no entry
    // falls back to canPop.
    for (std::size_t i = m_stack.size(); i-- > 0;) {
        const QWidget *screen = m_stack[i].screen;
        if (screen && (screen == widget || screen->isAncestorOf(widget)))
            return i > 0;
    }
    return canPop();
}

bool AppRouter::holds(const QWidget *screen) const
{
    // Modals are excluded, so a modal's content widget never counts as held.
    return screen && std::any_of(m_stack.begin(), m_stack.end(),
                                 [screen](const Entry &entry) { return !entry.modal && entry.screen == screen; });
}

const AppRouter::Entry *AppRouter::topScreenEntry() const
{
    // Skips modals from the top; null when the stack holds only modals or nothing.
    for (auto it = m_stack.crbegin(); it != m_stack.crend(); ++it) {
        if (!it->modal)
            return &*it;
    }
    return nullptr;
}

void AppRouter::popUntilRouteWithName(const QString &routeName)
{
    // Modals carry no name, so each one met on the way is closed by pop too; the loop stops at the
    // match or when one entry remains.
    while (canPop() && m_stack.back().route.routeName() != routeName)
        pop();
}

QString AppRouter::currentRouteName() const
{
    const Entry *top = topScreenEntry();
    return top ? top->route.routeName() : QString();
}

QStringList AppRouter::stackRouteNames() const
{
    QStringList names;
    for (const Entry &entry : m_stack) {
        if (!entry.modal)
            names.append(entry.route.routeName());
    }
    return names;
}

QList<QWidget *> AppRouter::stackScreens() const
{
    QList<QWidget *> screens;
    for (const Entry &entry : m_stack) {
        if (!entry.modal && entry.screen)
            screens.append(entry.screen.data());
    }
    return screens;
}

QWidget *AppRouter::currentScreen() const
{
    const Entry *top = topScreenEntry();
    return top ? top->screen.data() : nullptr;
}

QCoro::Task<QVariant> AppRouter::showModal(QWidget *content, ModalStyle style, bool dismissible)
{
    auto slot = std::make_shared<RouteResultSlot>();
    // The modal goes straight onto the stack and the view, with no queue, guard or depth check.
    m_stack.push_back({PageRouteInfo(QString()), content, slot, true});
    m_view->addModal(content, style, dismissible);
    emit stackChanged();
    co_return co_await RouteResultSlot::wait(slot);
}

void AppRouter::closeModal(QWidget *content, QVariant result)
{
    // Searches the whole stack, so a modal under later screens can be closed; content with no
    // modal entry is ignored.
    const auto it = std::find_if(m_stack.begin(), m_stack.end(),
                                 [content](const Entry &e) { return e.modal && e.screen == content; });
    if (it == m_stack.end())
        return;
    // The slot is copied before erase invalidates the iterator, and completed last, once the view
    // and stackChanged are done.
    const auto slot = it->slot;
    // A held navigation's depth counts the entries under it.
    if (m_held && it - m_stack.begin() < m_held->baseDepth)
        --m_held->baseDepth;
    // With a modal at index 1 and baseDepth 3, the adjustment above leaves baseDepth 2, still the
    // first redirect page after the erase.
    m_stack.erase(it);
    m_view->removeModal(content);
    emit stackChanged();
    slot->complete(std::move(result));
}

void AppRouter::reevaluateGuards()
{
    // Queued behind pending operations, so the held navigation is retried after them; nothing
    // happens when nothing is held.
    if (m_held)
        enqueue({.kind = OpKind::reevaluate});
}

void AppRouter::dropHeldNavigation()
{
    if (!m_held)
        return;
    // Held slots complete with null; redirect pages already on the stack stay.
    for (const NavOp &op : std::as_const(m_held->ops)) {
        if (op.slot)
            op.slot->complete({});
    }
    m_held.reset();
}

bool AppRouter::NavOp::sameAs(const NavOp &other) const
{
    // The link is not compared, so the same route asked for by two links, or by a link and a tap,
    // counts as one held navigation.
    return kind == other.kind && routes == other.routes && slot == other.slot && anchor == other.anchor &&
           withEntriesBelow == other.withEntriesBelow;
}

void AppRouter::enqueue(NavOp op)
{
    m_queue.push_back(std::move(op));
    // m_draining stays true until the queue empties, so operations enqueued meanwhile, even from
    // inside a guard, join this same loop instead of starting another.
    if (!m_draining) {
        m_draining = true;
        runDetached(drain(this));
    }
}

QCoro::Task<> AppRouter::drain(QPointer<AppRouter> self)
{
    // self is re-checked after each awaited operation, so destroying the router mid-navigation
    // ends the loop without touching its members.
    while (self && !self->m_queue.empty()) {
        NavOp op = std::move(self->m_queue.front());
        self->m_queue.pop_front();
        co_await execute(self, std::move(op), false);
    }
    if (self)
        self->m_draining = false;
}

QCoro::Task<> AppRouter::execute(QPointer<AppRouter> self, NavOp op, bool isRedirect)
{
    // A reevaluate operation has no routes of its own; it only retries the held navigation.
    if (op.kind == OpKind::reevaluate) {
        co_await releaseHeld(self);
        co_return;
    }
    const std::optional<Verdict> verdict = co_await admit(self, op);
    // No verdict means the failure was already reported, or the router is gone.
    if (!self || !verdict)
        co_return;
    switch (verdict->decision) {
    case NavigationResolver::Decision::proceed:
        // A link to the screen already on top brings nothing new; one to the
        // same screen with other arguments (a newer reset code) takes its place,
        // so a flood of links leaves one screen to go back from.
        if (self->repeatsTop(op))
            break;
        // Same route name with other arguments: a second reset link with code B replaces the
        // screen opened with code A instead of stacking on it.
        if (!op.link.isEmpty() && op.kind == OpKind::push && op.routes.size() == 1 && !self->m_stack.empty() &&
            !self->m_stack.back().modal && self->m_stack.back().route.routeName() == op.routes.first().routeName()) {
            NavOp replace = op;
            replace.kind = OpKind::replace;
            self->apply(replace);
        } else {
            self->apply(op);
        }
        break;
    case NavigationResolver::Decision::redirect:
        // isRedirect makes hold fail a redirect page whose own guard redirects, so guards pointing
        // at each other cannot loop.
        if (std::optional<NavOp> redirect = self->hold(op, *verdict, isRedirect))
            co_await execute(self, std::move(*redirect), true);
        break;
    case NavigationResolver::Decision::pending:
    // The stack stays as it is and an awaiting caller receives null.
    case NavigationResolver::Decision::abort:
        if (op.slot)
            op.slot->complete({});
        break;
    }
}

QCoro::Task<std::optional<AppRouter::Verdict>> AppRouter::admit(QPointer<AppRouter> self, NavOp op)
{
    // Routes are checked in order; the first one that fails or does not proceed decides for the
    // whole operation.
    for (const PageRouteInfo &route : std::as_const(op.routes)) {
        const std::optional<RouteDefinition> def = self->definition(route.routeName());
        if (!def) {
            self->failUnknownRoute(op, route);
            co_return std::nullopt;
        }
        // Unguarded routes, or a router with no guard factory, pass without a guard call.
        if (!def->guarded || !self->m_options.guard)
            continue;
        // The factory is called once per guarded route, and each route gets a fresh resolver.
        const std::shared_ptr<RouteGuard> guard = self->m_options.guard();
        auto resolver = std::make_shared<NavigationResolver>(route);
        std::exception_ptr error;
        try {
            co_await guard->onNavigation(resolver, self);
        } catch (...) {
            error = std::current_exception();
        }
        // The router may have been destroyed while the guard was awaited.
        if (!self)
            co_return std::nullopt;
        if (error) {
            self->failGuard(op, route, error);
            co_return std::nullopt;
        }
        if (resolver->decision() != NavigationResolver::Decision::proceed)
            co_return Verdict{resolver->decision(), resolver->redirectTarget(), route.routeName()};
    }
    // Every route proceeded: the default verdict is proceed with no redirect.
    co_return Verdict{};
}

QCoro::Task<> AppRouter::releaseHeld(QPointer<AppRouter> self)
{
    if (!self->m_held)
        co_return;
    // A copy, because awaiting guards can change or reset m_held meanwhile.
    const Held held = *self->m_held;
    for (const NavOp &op : held.ops) {
        const std::optional<Verdict> verdict = co_await admit(self, op);
        if (!self || !verdict)
            co_return;
        if (verdict->decision == NavigationResolver::Decision::redirect) {
            // Still held, all of it; the redirect page shows again if it went.
            if (std::optional<NavOp> redirect = self->hold(op, *verdict, false))
                co_await execute(self, std::move(*redirect), true);
            co_return;
        }
        // Pending or abort keeps everything held for a later reevaluation.
        if (verdict->decision != NavigationResolver::Decision::proceed)
            co_return;
    }
    // Let through: the redirect pages go and the requested pages show, in the
    // order they were asked for (the start-up navigation first).
    if (!self->m_held)
        co_return;
    // Only operations present in the copy are released: with 2 in the copy and 3 held now, the
    // first 2 are removed and applied and the third stays held.
    const qsizetype released = std::min(held.ops.size(), self->m_held->ops.size());
    self->m_held->ops.remove(0, released);
    const int baseDepth = self->m_held->baseDepth;
    if (self->m_held->ops.isEmpty())
        self->m_held.reset();
    // Removes the redirect pages and anything above them, back to the depth the first hold
    // recorded.
    self->truncate(baseDepth);
    // Applied directly, without running the guards again, since each was just admitted.
    for (qsizetype i = 0; i < released; ++i)
        self->apply(held.ops[i]);
}

bool AppRouter::repeatsTop(const NavOp &op) const
{
    // Only a deep-link push of a single route can repeat the top, and the whole route is compared,
    // arguments included.
    if (op.link.isEmpty() || op.kind != OpKind::push || op.routes.size() != 1 || m_stack.empty())
        return false;
    const Entry &top = m_stack.back();
    return !top.modal && top.route == op.routes.first();
}

void AppRouter::failUnknownRoute(const NavOp &op, const PageRouteInfo &route)
{
    // Only the caller's slot learns of it; nothing is shown or logged.
    failOp(op, std::make_exception_ptr(NavigationFailure(QStringLiteral("Unknown route %1").arg(route.routeName()))));
}

void AppRouter::failGuard(const NavOp &op, const PageRouteInfo &route, std::exception_ptr error)
{
    qCWarning(lcRouter).noquote() << "Guard failed for" << route.routeName() << ErrorHooks::describe(error);
    // The retry keeps kind and routes only, with no slot, anchor or link, since the original
    // caller already received the error.
    const NavOp retryOp{.kind = op.kind, .routes = op.routes};
    QPointer<AppRouter> router = this;
    showErrorPage(new RouteErrorView(QStringLiteral("miscellaneous.errors.navigation_failed.title"), failureKey(error),
                                     {}, [router, retryOp] {
                                         if (!router)
                                             return;
                                         // The retry pops the top entry before enqueueing the
                                         // navigation again.
                                         router->pop();
                                         router->enqueue(retryOp);
                                     }));
    failOp(op, error);
}

std::optional<AppRouter::NavOp> AppRouter::hold(const NavOp &op, const Verdict &verdict, bool isRedirect)
{
    // op here is a redirect page whose guard redirected again, so it fails instead of being held.
    if (isRedirect) {
        failOp(op, std::make_exception_ptr(
                       NavigationFailure(QStringLiteral("%1 redirects to a guarded route").arg(verdict.routeName))));
        return std::nullopt;
    }
    // The first hold records the stack size: redirect pages go above it and a release truncates
    // back to it.
    if (!m_held)
        m_held = Held{{}, static_cast<int>(m_stack.size())};
    // Each navigation asked for while signed out opens after sign-in, once.
    const bool known =
        std::any_of(m_held->ops.cbegin(), m_held->ops.cend(), [&op](const NavOp &held) { return held.sameAs(op); });
    // Duplicates are neither held again nor failed; beyond maxHeld distinct operations a new one
    // fails, though the redirect page is still pushed.
    if (!known && m_held->ops.size() < maxHeld) {
        m_held->ops.append(op);
    } else if (!known) {
        failOp(op, std::make_exception_ptr(NavigationFailure(
                       QStringLiteral("%1 waits behind too many navigations").arg(verdict.routeName))));
    }
    const PageRouteInfo &target = *verdict.redirect;
    // The redirect page never stacks twice.
    for (std::size_t i = m_held->baseDepth; i < m_stack.size(); ++i) {
        if (m_stack[i].route.routeName() == target.routeName())
            return std::nullopt;
    }
    // A plain push with no slot or link.
    NavOp push;
    push.routes.append(target);
    return push;
}

bool AppRouter::refusedForDepth(const NavOp &op)
{
    // Only pushes are limited: 38 entries plus 2 routes makes 40 and passes, 39 plus 2 is refused.
    if (op.kind != OpKind::push || m_stack.size() + op.routes.size() <= static_cast<std::size_t>(maxDepth))
        return false;
    const QString why = QStringLiteral("The stack holds %1 entries already").arg(m_stack.size());
    // A refused deep link is logged as critical, with the link redacted.
    if (!op.link.isEmpty())
        qCCritical(lcRouter).noquote() << "Failed to handle deep link:" << redacted(op.link) << why;
    else
        qCWarning(lcRouter).noquote() << "Not opened:" << op.routes.first().routeName() << why;
    failOp(op, std::make_exception_ptr(NavigationFailure(why)));
    return true;
}

void AppRouter::apply(const NavOp &op)
{
    if (refusedForDepth(op))
        return;
    // The screen whose place is taken is gone: nothing to replace.
    if (op.kind == OpKind::replaceScreen && !holds(op.anchor))
        return;
    // Every screen is built before the stack changes, so a failure part way leaves the stack as it
    // was.
    QList<QWidget *> screens;
    for (const PageRouteInfo &route : op.routes) {
        QWidget *screen = nullptr;
        std::exception_ptr error;
        try {
            screen = buildScreen(route);
        } catch (...) {
            error = std::current_exception();
        }
        // The builder returned null or threw; either way, screens already built for this operation
        // are deleted.
        if (!screen) {
            qDeleteAll(screens);
            qCWarning(lcRouter).noquote() << "No screen for" << route.routeName();
            // A binding that says why it built nothing is taken at its word.
            const std::optional<QString> failure = ownFailureKey(error);
            auto *page = failure ? new RouteErrorView(QStringLiteral("miscellaneous.errors.navigation_failed.title"),
                                                      *failure, {})
                                 : new RouteErrorView(QStringLiteral("miscellaneous.errors.screen_unavailable.title"),
                                                      QStringLiteral("miscellaneous.errors.screen_unavailable.message"),
                                                      {{QStringLiteral("route"), route.routeName()}});
            // Opened above a screen, the page leads back to it.
            if (!m_stack.empty()) {
                QPointer<AppRouter> router = this;
                page->setBack([router] {
                    if (router)
                        router->pop();
                });
            }
            // The error page is pushed even for a replace or replaceAll, above the unchanged
            // stack.
            showErrorPage(page);
            // The caller receives the builder's own exception when there was one.
            failOp(op, error ? error
                             : std::make_exception_ptr(NavigationFailure(
                                   QStringLiteral("No screen is bound to %1").arg(route.routeName()))));
            return;
        }
        screens.append(screen);
    }
    // replaceScreen edits the stack in place and emits its own stackChanged.
    if (op.kind == OpKind::replaceScreen) {
        replaceEntries(op, screens);
        return;
    }
    switch (op.kind) {
    case OpKind::replace:
        // The removed top, screen or modal, completes its slot with null; on an empty stack a
        // replace just pushes.
        if (!m_stack.empty())
            removeTop({});
        break;
    case OpKind::replaceAll:
        // truncate emits stackChanged for the cleared stack, and it is emitted again below once
        // the new entries are in.
        truncate(0);
        break;
    case OpKind::push:
    case OpKind::replaceScreen:
    case OpKind::reevaluate:
        break;
    }
    // Only the last route gets the slot: replaceAll of [Home, Settings] completes its task when
    // Settings is popped.
    for (qsizetype i = 0; i < op.routes.size(); ++i)
        pushEntry(op.routes[i], screens[i], i + 1 == op.routes.size() ? op.slot : nullptr);
    emit stackChanged();
}

QWidget *AppRouter::buildScreen(const PageRouteInfo &route)
{
    // Null when the name has no binding or an empty one; an exception from the builder propagates
    // to apply.
    const auto builder = m_options.screens.constFind(route.routeName());
    if (builder == m_options.screens.constEnd() || !*builder)
        return nullptr;
    return (*builder)(route);
}

// Emits didPush but not stackChanged; callers send that once per operation.
void AppRouter::pushEntry(PageRouteInfo route, QWidget *screen, std::shared_ptr<RouteResultSlot> slot)
{
    const QString name = route.routeName();
    m_stack.push_back({std::move(route), screen, std::move(slot)});
    m_view->addPage(screen);
    emit didPush(name);
}

void AppRouter::replaceEntries(const NavOp &op, const QList<QWidget *> &screens)
{
    std::size_t at = 0;
    // apply has just checked holds(op.anchor), so this search stops on the anchor's non-modal
    // entry.
    while (m_stack[at].modal || m_stack[at].screen != op.anchor)
        ++at;
    // from is the first index replaced: 0 with entries below, otherwise the anchor's own index.
    const std::size_t from = op.withEntriesBelow ? 0 : at;
    // With the anchor on top this is a remove then push, so the view gets addPage.
    if (at + 1 == m_stack.size()) {
        // On top: as a replace of the top (or of the whole stack).
        while (m_stack.size() > from)
            removeTop({});
        for (qsizetype i = 0; i < op.routes.size(); ++i)
            pushEntry(op.routes[i], screens[i], nullptr);
    } else {
        // The entry just above the range is saved first; new screens are inserted under it in
        // order.
        QWidget *above = m_stack[at + 1].screen;
        // Removed from the anchor down to from, each slot completing with null.
        for (std::size_t i = at + 1; i-- > from;)
            removeAt(i);
        for (qsizetype i = 0; i < op.routes.size(); ++i) {
            m_stack.insert(m_stack.begin() + static_cast<std::ptrdiff_t>(from + i),
                           {op.routes[i], screens[i], nullptr});
            m_view->insertPage(screens[i], above);
        }
    }
    if (m_held) {
        // Example: at 2, from 0 and two routes remove 3 entries, so a baseDepth of 4 becomes 3,
        // and a baseDepth of 1 inside the range becomes 0.
        const int removed = static_cast<int>(at + 1 - from);
        if (m_held->baseDepth > static_cast<int>(at))
            m_held->baseDepth += static_cast<int>(op.routes.size()) - removed;
        else if (m_held->baseDepth > static_cast<int>(from))
            m_held->baseDepth = static_cast<int>(from);
    }
    emit stackChanged();
}

void AppRouter::removeAt(std::size_t index)
{
    // Removes one entry at any index, so its slot completes with null rather than a result.
    Entry entry = std::move(m_stack[index]);
    m_stack.erase(m_stack.begin() + static_cast<std::ptrdiff_t>(index));
    if (entry.modal)
        m_view->removeModal(entry.screen);
    else
        m_view->removePage(entry.screen);
    if (entry.slot)
        entry.slot->complete({});
}

void AppRouter::truncate(int depth)
{
    // Already at or below the depth: nothing is removed and no signal is emitted.
    if (static_cast<int>(m_stack.size()) <= depth)
        return;
    while (static_cast<int>(m_stack.size()) > depth)
        removeTop({});
    emit stackChanged();
}

void AppRouter::removeTop(QVariant result)
{
    // Requires a non-empty stack; the slot completes only after the entry has left the stack and
    // the view.
    Entry entry = std::move(m_stack.back());
    m_stack.pop_back();
    if (entry.modal)
        m_view->removeModal(entry.screen);
    else
        m_view->removePage(entry.screen);
    if (entry.slot)
        entry.slot->complete(std::move(result));
}

void AppRouter::showErrorPage(QWidget *page)
{
    // An unnamed entry without a slot, so popping it resolves no task.
    pushEntry(PageRouteInfo(QString()), page, nullptr);
    emit stackChanged();
}

void AppRouter::failOp(const NavOp &op, std::exception_ptr error)
{
    // Without a slot the error goes nowhere here; logging is left to the callers.
    if (op.slot)
        op.slot->fail(error);
}

std::optional<RouteDefinition> AppRouter::definition(const QString &routeName) const
{
    // First definition with that name, returned as a copy; no match makes admit fail the operation
    // as an unknown route.
    for (const RouteDefinition &def : routes()) {
        if (def.name == routeName)
            return def;
    }
    return std::nullopt;
}

} // namespace kelvora
