/*
 * Builds the settings menu as two action lists in a scroll area, with a version line under them
 * that stays hidden until the version source answers. Every cubit state change, debug toggle and
 * language change rebuilds both lists through render(), which swaps the old lists for new ones and
 * sets the busy mode from the reset status. The reset row asks for confirmation before the cubit
 * sends the request, and onState then pushes the email-sent screen or shows a failure toast.
 * Logout hands the cubit's logout call to signOut.
 */
#include "features/settings/presentation/screens/settings_screen.h"

#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/config/running_build.h"
#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/action_list.h"
#include "core/presentation/widgets/base_heading.h"
#include "core/presentation/widgets/base_secondary_app_bar.h"
#include "core/presentation/widgets/confirm_dialog.h"
#include "core/presentation/widgets/custom_switch.h"
#include "core/presentation/widgets/kit_painting.h"
#include "core/presentation/widgets/spinner.h"
#include "core/presentation/widgets/toast.h"
#include "core/routing/app_router.h"
#include "core/theme/text_styles.h"
#include "core/utils/async.h"
#include "core/utils/failure_message.h"
#include "features/settings/bloc/settings_cubit.h"
#include "features/settings/presentation/screens/sign_out.h"
#include "features/settings/presentation/widgets/account_action_icon.h"

namespace kelvora {

namespace {

const QString prefix = QStringLiteral("features.settings.presentation.screens.settings.");
constexpr quint32 red = 0xFFDD052B;
constexpr quint32 amber = 0xFFFF8F00;

// Prefixes the key with this screen's translation path, so "title" is looked up as
// "features.settings.presentation.screens.settings.title".
QString text(const char *key)
{
    return kelvora::tr(prefix + QLatin1String(key));
}

// The earlier build has no account screen, so its heading does not offer one.
QString subtitle()
{
    return runningBuildVariant() == BuildVariant::previous ? text("subtitle_without_account") : text("subtitle");
}

// Gives a row only its object name and title; callers add its leading, trailing and tap parts.
ActionListItem row(const QString &name, const char *titleKey)
{
    ActionListItem item;
    item.objectName = name;
    item.title = text(titleKey);
    return item;
}

} // namespace

// The heading gets its texts here, and retranslate refreshes them. The cubit is a child of the
// screen, so it lives exactly as long as the screen.
SettingsScreen::SettingsScreen(std::shared_ptr<AuthService> auth, std::shared_ptr<AppService> app,
                               std::shared_ptr<AppVersionSource> versions, QWidget *parent)
    : BaseSecondaryScreen(new BaseSecondaryAppBar(true), new BaseHeading(text("title"), subtitle()), new QWidget,
                          nullptr, true, parent),
      m_cubit(new SettingsCubit(std::move(auth), std::move(app), this))
{
    setObjectName(QStringLiteral("settingsScreen"));
    auto *column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(body());
    scroll->setObjectName(QStringLiteral("settingsScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The content takes the viewport's width and never scrolls sideways.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    column->addWidget(scroll, 1);

    auto *content = new QWidget;
    auto *contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(16);
    // The only holder of the two lists; render adds each new pair to its layout.
    m_lists = new QWidget(content);
    auto *lists = new QVBoxLayout(m_lists);
    lists->setContentsMargins(0, 0, 0, 0);
    lists->setSpacing(16);
    contentColumn->addWidget(m_lists);
    // The stretch pushes the version line to the bottom when the lists are shorter than the view.
    contentColumn->addStretch(1);
    m_version = new QLabel(content);
    m_version->setObjectName(QStringLiteral("settingsVersion"));
    m_version->setAlignment(Qt::AlignCenter);
    m_version->setFont(TextStyles::captionLight.font());
    kit::setTextColor(m_version, kit::argb(0xFF91979D));
    m_version->hide(); // until the version is known
    contentColumn->addWidget(m_version);
    scroll->setWidget(content);

    // The first render reads the cubit's current state; after that, onState rebuilds on each
    // change.
    render();
    connect(m_cubit, &StateHolderBase::stateChanged, this, &SettingsScreen::onState);
    // Without a source, the platform's stamped values are read. The task holds only a QPointer, so
    // the screen may close while it waits.
    runDetached(readVersion(this, versions ? std::move(versions) : AppVersionSource::platform()));
}

CustomSwitch *SettingsScreen::debugSwitch() const
{
    // The switch lives inside the current menu list and is found by its object name, so after each
    // render this returns the new switch.
    return m_menu ? m_menu->findChild<CustomSwitch *>(QStringLiteral("settingsDebugSwitch")) : nullptr;
}

QString SettingsScreen::versionText(const AppVersion &version)
{
    // Both values are filled in one pass, so a version text that itself contains "%2" is not
    // substituted again.
    return QStringLiteral("v%1 (%2)").arg(version.version, version.buildNumber);
}

QCoro::Task<> SettingsScreen::readVersion(QPointer<SettingsScreen> self, std::shared_ptr<AppVersionSource> versions)
{
    std::optional<AppVersion> version;
    try {
        version = co_await versions->read();
    } catch (...) {
        // Unreadable: the line stays empty.
    }
    // The screen may be destroyed while the read is pending, and a failed read leaves the label
    // hidden.
    if (!self || !version)
        co_return;
    self->m_version->setText(versionText(*version));
    self->m_version->show();
}

void SettingsScreen::render()
{
    const bool loading = m_cubit->state().status == SettingsResetPasswordStatus::loading;
    // Rows made now must not miss the busy mode, nor stay disabled after it.
    setBusy(false);

    ActionListItem debug = row(QStringLiteral("settingsDebugMode"), "menu.debug_mode");
    // The switch starts from the cubit's value. Toggling it stores the value and re-renders, which
    // replaces this very switch; that is why render removes old lists only later.
    debug.trailing = [this](QWidget *parent) -> QWidget * {
        auto *toggle = new CustomSwitch(m_cubit->debugMode(), parent);
        toggle->setObjectName(QStringLiteral("settingsDebugSwitch"));
        connect(toggle, &QAbstractButton::toggled, this, &SettingsScreen::setDebugMode);
        return toggle;
    };
    ActionListItem remotes = row(QStringLiteral("settingsRemotesConfiguration"), "menu.remotes_configuration");
    remotes.onTap = [this] { open(SettingsRemotesConfigurationRoute()); };
    ActionListItem locale = row(QStringLiteral("settingsChangeLocale"), "menu.change_locale");
    locale.onTap = [this] { open(LocaleRoute()); };
    ActionListItem account = row(QStringLiteral("settingsAccount"), "menu.account");
    account.onTap = [this] { open(SettingsAccountRoute()); };

    ActionListItem reset = row(QStringLiteral("settingsResetPassword"), "menu.reset_password");
    reset.leading = [](QWidget *parent) {
        return new AccountActionIcon(AccountActionIcon::Glyph::lockReset, kit::argb(amber), parent);
    };
    reset.titleColor = kit::argb(amber);
    // The spinner shows only while the request is loading.
    if (loading) {
        reset.trailing = [](QWidget *parent) -> QWidget * {
            auto *spinner = new Spinner(16, 2, kit::argb(amber), parent);
            spinner->setObjectName(QStringLiteral("settingsResetSpinner"));
            spinner->setFixedSize(16, 16);
            return spinner;
        };
    }
    // The dialog runs detached and holds only a QPointer, so the screen may close during it.
    reset.onTap = [this] { runDetached(confirmPasswordReset(this)); };
    ActionListItem logout = row(QStringLiteral("settingsLogout"), "menu.logout");
    logout.leading = [](QWidget *parent) {
        return new AccountActionIcon(AccountActionIcon::Glyph::logout, kit::argb(red), parent);
    };
    logout.titleColor = kit::argb(red);
    // The cubit pointer is captured rather than the screen, so signOut only ever sees the logout
    // call.
    logout.onTap = [this] { runDetached(signOut(this, [cubit = m_cubit] { return cubit->logout(); })); };

    // The old rows go later: the tap or toggle that led here is still being delivered to one of them.
    for (ActionList *old : {m_menu, m_account}) {
        if (old) {
            // Hidden at once, so the old and new lists never show together before the deletion.
            old->hide();
            old->deleteLater();
        }
    }
    QList<ActionListItem> menu{debug, remotes, locale};
    // The earlier build has no account screen.
    if (runningBuildVariant() != BuildVariant::previous)
        menu.append(account);
    m_menu = new ActionList(menu, std::nullopt, false, m_lists);
    m_menu->setObjectName(QStringLiteral("settingsMenuList"));
    m_account = new ActionList({reset, logout}, std::nullopt, false, m_lists);
    m_account->setObjectName(QStringLiteral("settingsAccountList"));
    m_lists->layout()->addWidget(m_menu);
    m_lists->layout()->addWidget(m_account);
    // At once, not when the layout gets to it: no frame without rows.
    m_menu->show();
    m_account->show();

    // Set last, so it also covers the rows that were just made.
    setBusy(loading);
}

void SettingsScreen::setDebugMode(bool on)
{
    m_cubit->setDebugMode(on);
    render();
}

void SettingsScreen::open(const PageRouteInfo &route)
{
    if (AppRouter *router = AppRouter::of(this))
        router->push(route);
}

QCoro::Task<> SettingsScreen::confirmPasswordReset(QPointer<SettingsScreen> self)
{
    const std::optional<bool> confirmed = co_await ConfirmDialog::show(
        self, QStringLiteral("miscellaneous.dialogs.confirm.title"),
        prefix + QStringLiteral("dialogs.reset_password.content"), QStringLiteral("miscellaneous.buttons.confirm"));
    // A dismissed dialog gives no value, and only an explicit confirmation goes on.
    if (!self || confirmed != true)
        co_return;
    AppRouter *router = AppRouter::of(self);
    // The request is sent only if this screen is still the router's current screen when the dialog
    // closes.
    if (!router || router->currentScreen() != self)
        co_return;
    // Its outcome comes back through the cubit's state, so onState handles it.
    co_await self->m_cubit->sendPasswordReset();
}

void SettingsScreen::onState()
{
    const SettingsState &state = m_cubit->state();
    render();
    // A success status pushes the email-sent screen with its message.
    if (state.status == SettingsResetPasswordStatus::success) {
        if (AppRouter *router = AppRouter::of(this))
            router->push(EmailSentRoute(text("reset_password_sent")));
    }
    // The failure pointer is remembered, so one failure is toasted once even when later state
    // changes still carry it.
    if (state.status == SettingsResetPasswordStatus::failure && state.exception && state.exception != m_shownFailure) {
        m_shownFailure = state.exception;
        CustomToast::show(ToastType::error, kelvora::tr(QStringLiteral("miscellaneous.toasts.error.title")),
                          failureMessage(state.exception, m_cubit->debugMode()));
    }
}

void SettingsScreen::retranslate()
{
    heading()->setTitle(text("title"));
    heading()->setSubtitle(subtitle());
    // The rows were built with the texts of the old language, so the lists are rebuilt.
    render();
}

void SettingsScreen::changeEvent(QEvent *event)
{
    BaseSecondaryScreen::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

} // namespace kelvora
