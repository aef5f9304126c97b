/*
 * Shows the signed-in user's e-mail and role from an AccountCubit, and drives deleting the
 * account. The constructor lays out a spinner, a retry panel, and a scroll area holding the
 * information card and the danger zone. It then connects the cubit's stateChanged to onState and
 * starts the load. render chooses which of the three is visible from the load status. onState adds
 * the one-time effects: after a deletion, a success toast and sign-out; for each new deletion
 * failure, an error toast. The delete button goes through requestDeletion and confirmDeletion,
 * which check the connection and ask for confirmation before calling deleteAccount.
 */
#include "features/settings/presentation/screens/settings_account_screen.h"

#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/enums/enum_text.h"
#include "core/exceptions/failures/db_failures.h"
#include "core/exceptions/failures/storage_failures.h"
#include "core/extensions/string_extensions.h"
#include "core/network/network_info.h"
#include "core/presentation/widgets/base_heading.h"
#include "core/presentation/widgets/base_secondary_app_bar.h"
#include "core/presentation/widgets/confirm_dialog.h"
#include "core/presentation/widgets/custom_primary_button.h"
#include "core/presentation/widgets/kit_painting.h"
#include "core/presentation/widgets/retry_error.h"
#include "core/presentation/widgets/spinner.h"
#include "core/presentation/widgets/summary_card.h"
#include "core/presentation/widgets/toast.h"
#include "core/routing/app_router.h"
#include "core/utils/async.h"
#include "core/utils/failure_message.h"
#include "features/settings/bloc/account_cubit.h"
#include "features/settings/presentation/screens/sign_out.h"
#include "features/settings/presentation/widgets/danger_zone.h"

namespace kelvora {

namespace {

const QString prefix = QStringLiteral("features.settings.presentation.screens.account.");

QString text(const char *key)
{
    // For example, "title" becomes prefix + "title", which is then translated.
    return kelvora::tr(prefix + QLatin1String(key));
}

} // namespace

SettingsAccountScreen::SettingsAccountScreen(std::shared_ptr<UserService> users, std::shared_ptr<AuthService> auth,
                                             std::shared_ptr<AppService> app,
                                             std::shared_ptr<ConnectivitySource> connectivity, QWidget *parent)
    : BaseSecondaryScreen(new BaseSecondaryAppBar(true), new BaseHeading(text("title"), text("subtitle")), new QWidget,
                          nullptr, true, parent),
      m_connectivity(std::move(connectivity)),
      m_cubit(new AccountCubit(std::move(users), std::move(auth), std::move(app), this))
{
    setObjectName(QStringLiteral("settingsAccountScreen"));
    auto *column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);

    m_spinner = new Spinner(32, 3, kit::argb(0xFFDD052B), body());
    m_spinner->setObjectName(QStringLiteral("accountSpinner"));
    m_spinner->setFixedSize(32, 32);
    column->addWidget(m_spinner, 1, Qt::AlignCenter);

    // The retry action reloads. render sets its message whenever the load fails.
    m_retry = new RetryError(
        QString(), [this] { m_cubit->load(); }, body());
    m_retry->setObjectName(QStringLiteral("accountRetry"));
    column->addWidget(m_retry, 1);

    m_scroll = new QScrollArea(body());
    m_scroll->setObjectName(QStringLiteral("accountScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_content = new QWidget;
    auto *content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(16);
    m_danger = new DangerZone(m_content);
    content->addWidget(m_danger);
    content->addStretch(1);
    // The scroll area takes the content widget, whose layout holds the danger zone above a
    // stretch. The information card is inserted above both later.
    m_scroll->setWidget(m_content);
    column->addWidget(m_scroll, 1);
    // A click on the danger button only starts requestDeletion, which applies its own guards.
    connect(m_danger->button(), &QAbstractButton::clicked, this, &SettingsAccountScreen::requestDeletion);

    // With the initial status, neither loaded nor failed, this first render shows the spinner.
    render();
    // Connected before load, so every state the load produces reaches onState.
    connect(m_cubit, &StateHolderBase::stateChanged, this, &SettingsAccountScreen::onState);
    m_cubit->load();
}

QString SettingsAccountScreen::failureMessage(const CustomException *failure, bool debugMode)
{
    // A null failure reads as unknown. Db and storage not-found failures share one message. Any
    // other failure goes to the shared formatter with the debug flag.
    if (!failure)
        return kelvora::tr(QStringLiteral("failures.unknown"));
    if (dynamic_cast<const DbNotFoundFailure *>(failure) || dynamic_cast<const StorageNotFoundFailure *>(failure))
        return kelvora::tr(QStringLiteral("failures.db_not_found"));
    return kelvora::failureMessage(failure, debugMode);
}

QString SettingsAccountScreen::roleText(const QString &role)
{
    // The role is compared to the enum names. A role with no translated text is returned
    // unchanged.
    if (role == enumName(Role::administrator))
        return text("values.role.administrator");
    if (role == enumName(Role::technician))
        return text("values.role.technician");
    return role;
}

void SettingsAccountScreen::render()
{
    const AccountState &state = m_cubit->state();
    const bool loaded = state.loadStatus == AccountLoadStatus::success;
    const bool failed = state.loadStatus == AccountLoadStatus::failure;
    // The spinner shows for both the initial and loading statuses.
    m_spinner->setVisible(!loaded && !failed);
    m_retry->setVisible(failed);
    m_scroll->setVisible(loaded);
    if (failed)
        m_retry->setMessage(failureMessage(state.exception.get(), m_cubit->debugMode()));
    // The card is rebuilt on every render while loaded, language changes included, so its labels
    // follow the language.
    if (loaded && state.user)
        showInformation(*state.user);
    // Set on each render so the danger zone's texts follow a language change.
    m_danger->setTexts(text("sections.danger_zone"), text("danger.subtitle"), text("danger.button"),
                       text("danger.helper"));
    const bool deleting = state.deleteStatus == AccountDeleteStatus::loading;
    m_danger->button()->setLoading(deleting);
    // While deleting, the screen is busy, and requestDeletion returns early.
    setBusy(deleting);
}

void SettingsAccountScreen::showInformation(const User &user)
{
    // A blank or whitespace-only e-mail shows the "not available" text instead.
    const QString email =
        user.email.trimmed().isEmpty() ? kelvora::tr(QStringLiteral("miscellaneous.texts.not_available")) : user.email;
    auto *card = new SummaryCard({SummaryRow{text("labels.email"), email, {}},
                                  SummaryRow{text("labels.role"), roleText(enumName(user.role)), {}}},
                                 m_content);
    card->setObjectName(QStringLiteral("accountInformation"));
    // The cast relies on the QVBoxLayout set on m_content in the constructor.
    auto *column = static_cast<QVBoxLayout *>(m_content->layout());
    // The old card is taken out of the layout and deleted later, not at once.
    if (m_card) {
        column->removeWidget(m_card);
        m_card->hide();
        m_card->deleteLater();
    }
    // Index 0 puts the card above the danger zone and the stretch.
    column->insertWidget(0, card);
    card->show();
    m_card = card;
}

void SettingsAccountScreen::onState()
{
    // The widgets are updated first, then the one-time effects are checked.
    render();
    const AccountState &state = m_cubit->state();
    // Later states can still report success. m_signingOut makes sure the toast and sign-out happen
    // only once.
    if (state.deleteStatus == AccountDeleteStatus::success && !m_signingOut) {
        m_signingOut = true;
        CustomToast::show(ToastType::success, kelvora::tr(QStringLiteral("miscellaneous.toasts.success.title")),
                          text("toasts.success.deleted"));
        runDetached(signOut(this, [cubit = m_cubit] { return cubit->logout(); }));
    }
    // A failure toast shows only for a failure object not shown before. Renders that keep the same
    // exception do not repeat it.
    if (state.deleteStatus == AccountDeleteStatus::failure && state.exception && state.exception != m_shownFailure) {
        m_shownFailure = state.exception;
        CustomToast::show(ToastType::error, kelvora::tr(QStringLiteral("miscellaneous.toasts.error.title")),
                          failureMessage(state.exception.get(), m_cubit->debugMode()));
    }
}

void SettingsAccountScreen::requestDeletion()
{
    // The busy flag and the deleting status both stop a second deletion while one is pending.
    if (isBusy() || m_cubit->state().deleteStatus == AccountDeleteStatus::loading)
        return;
    runDetached(confirmDeletion(this));
}

QCoro::Task<> SettingsAccountScreen::confirmDeletion(QPointer<SettingsAccountScreen> self)
{
    // The connection is checked before any question is asked, so offline use gets a warning
    // instead of the dialog.
    NetworkInfo network(self->m_connectivity);
    const bool online = co_await network.checkConnection();
    // A screen closed meanwhile waits only for its deletion.
    if (!self || !self->isShown())
        co_return;
    if (!online) {
        CustomToast::show(ToastType::warning, kelvora::tr(QStringLiteral("miscellaneous.toasts.warning.title")),
                          text("toasts.warning.internet_required"));
        co_return;
    }
    // The dialog's title, content and button are passed as translation keys.
    const std::optional<bool> confirmed = co_await ConfirmDialog::show(
        self, QStringLiteral("miscellaneous.dialogs.confirm.title"), prefix + QStringLiteral("dialogs.delete.content"),
        QStringLiteral("miscellaneous.buttons.delete"));
    // Anything but an explicit true stops here, including an empty answer. The screen is also
    // checked again, because the dialog could outlast it.
    if (!self || confirmed != true || !self->isShown())
        co_return;
    self->m_cubit->deleteAccount();
}

bool SettingsAccountScreen::isShown() const
{
    const AppRouter *router = AppRouter::of(this);
    // True only while this screen is the router's current screen.
    return router && router->currentScreen() == this;
}

void SettingsAccountScreen::changeEvent(QEvent *event)
{
    BaseSecondaryScreen::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        heading()->setTitle(text("title"));
        heading()->setSubtitle(text("subtitle"));
        // render refreshes the card and the danger texts in the new language.
        render();
    }
}

} // namespace kelvora
