/*
 * Final step of a memory's configuration: a summary of the memory, an optional lock change and new
 * password, and the write to the device. A stacked widget shows a spinner while the device's
 * memory type is read, a retry page if that read fails, and the form otherwise. Pressing the main
 * button checks that the device's size matches the chosen type, asks for confirmation, settles any
 * kept write that is in the way, and then requests the password. A successful password transition
 * opens the password sheet, whose success calls runSave(). A successful save clears the password,
 * shows a toast and pops back to the operation choice. The orchestrator bloc's transitions and the
 * document's changed signal both lead to render().
 */
#include "features/memory_configuration/presentation/screens/memory_configuration_summary_screen.h"

#include <QLabel>
#include <QLocale>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/exceptions/failures/unknown_failure.h"
#include "core/extensions/string_extensions.h"
#include "core/localization/translations.h"
#include "core/presentation/widgets/base_heading.h"
#include "core/presentation/widgets/base_secondary_app_bar.h"
#include "core/presentation/widgets/confirm_dialog.h"
#include "core/presentation/widgets/custom_dropdown_field.h"
#include "core/presentation/widgets/custom_elevated_button.h"
#include "core/presentation/widgets/custom_text_field.h"
#include "core/presentation/widgets/failure_toast.h"
#include "core/presentation/widgets/form_field.h"
#include "core/presentation/widgets/kit_painting.h"
#include "core/presentation/widgets/labeled_text_field.h"
#include "core/presentation/widgets/password_bottom_sheet.h"
#include "core/presentation/widgets/password_eye_button.h"
#include "core/presentation/widgets/retry_error.h"
#include "core/presentation/widgets/spinner.h"
#include "core/presentation/widgets/summary_card.h"
#include "core/presentation/widgets/toast.h"
#include "core/routing/app_router.h"
#include "core/theme/text_styles.h"
#include "core/utils/async.h"
#include "core/utils/error_utils.h"
#include "core/utils/failure_message.h"
#include "features/control_boards_connection/exceptions/failures/password_failures.h"
#include "features/memories/presentation/memory_type_text.h"
#include "features/memory_configuration/bloc/memory_configuration_orchestrator_bloc.h"
#include "features/memory_configuration/exceptions/failures/memory_type_failures.h"
#include "features/memory_configuration/memory_configuration_document.h"
#include "features/memory_configuration/memory_configuration_flow.h"
#include "features/memory_configuration/presentation/memory_configuration_routes.h"

namespace kelvora {

using LockChoice = MemoryConfigurationDocument::LockChoice;

namespace {
// Prefix for this screen's translation keys, shared by text() and by the dialog keys built below.
const QString prefix = QStringLiteral("features.memory_configuration.presentation.screens.summary.");

QString text(const QString &key)
{
    return kelvora::tr(prefix + key);
}

// The caller awaits it, so what it fills lives long enough.
QCoro::Task<> findInto(QCoro::Task<MemoryConfigurationFlow::KeptWriteInTheWay> finding,
                       MemoryConfigurationFlow::KeptWriteInTheWay *found)
{
    *found = co_await std::move(finding);
}
} // namespace

// As in the setup screen, UnwrittenMemory takes flow->document() before m_flow moves flow, since
// base classes are initialized first.
MemoryConfigurationSummaryScreen::MemoryConfigurationSummaryScreen(std::shared_ptr<MemoryConfigurationFlow> flow,
                                                                   QWidget *parent)
    : BaseSecondaryScreen(new BaseSecondaryAppBar(true),
                          new BaseHeading(text(QStringLiteral("title")), text(QStringLiteral("subtitle"))), new QWidget,
                          nullptr, true, parent),
      UnwrittenMemory(flow->document()), m_flow(std::move(flow)), m_bloc(m_flow->orchestrator()),
      m_document(m_flow->document())
{
    setObjectName(QStringLiteral("memoryConfigurationSummaryScreen"));
    auto *column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    // The pages are added in this order: progress, retry, content. render() picks one of them from
    // the memory-type read status.
    m_pages = new QStackedWidget(body());
    column->addWidget(m_pages);

    m_progress = new QWidget(m_pages);
    auto *centre = new QVBoxLayout(m_progress);
    centre->addStretch();
    centre->addWidget(new Spinner(36, 4, kit::argb(0xFFDD052B), m_progress), 0, Qt::AlignHCenter);
    centre->addStretch();
    m_pages->addWidget(m_progress);
    // Retry sends the same read request as the one queued at the end of the constructor.
    m_retry = new RetryError(QString(), [this] { m_bloc->add(FetchEeTypeRequested{}); });
    m_retry->setObjectName(QStringLiteral("statusReadError"));
    m_pages->addWidget(m_retry);

    m_content = new QWidget(m_pages);
    auto *contentColumn = new QVBoxLayout(m_content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(16);
    auto *scroll = new QScrollArea(m_content);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *form = new QWidget;
    auto *formColumn = new QVBoxLayout(form);
    formColumn->setContentsMargins(0, 0, 0, 0);
    formColumn->setSpacing(16);
    m_summaryBox = new QVBoxLayout;
    formColumn->addLayout(m_summaryBox);
    // The relay gives no receiver to check: a write goes to whichever one the gateway reaches now.
    m_relayNote = new QLabel(form);
    m_relayNote->setObjectName(QStringLiteral("relayReceiverNote"));
    m_relayNote->setWordWrap(true);
    m_relayNote->setFont(TextStyles::captionLight.font());
    kit::setTextColor(m_relayNote, kit::argb(0xFF91979D));
    formColumn->addWidget(m_relayNote);

    // Item values are LockChoice cast to int, and noChange is the starting value.
    m_lock =
        new CustomDropdownField(QStringLiteral("lock_status"),
                                {{int(LockChoice::noChange), text(QStringLiteral("dropdown.memory_lock.no_change"))},
                                 {int(LockChoice::lock), text(QStringLiteral("dropdown.memory_lock.lock"))},
                                 {int(LockChoice::unlock), text(QStringLiteral("dropdown.memory_lock.unlock"))}},
                                int(LockChoice::noChange));
    // An invalid value means nothing is chosen and is ignored; otherwise the choice goes to the
    // document.
    connect(m_lock, &CustomDropdownField::changed, this, [this](const QVariant &value) {
        if (value.isValid())
            chooseLock(static_cast<LockChoice>(value.toInt()));
    });
    m_lockBox = new LabeledField(text(QStringLiteral("text.lock_memory")), m_lock, form, 8);
    formColumn->addWidget(m_lockBox);

    const QString passwordLabel = text(QStringLiteral("form.password"));
    // Shown hidden, without autocorrect or suggestions, and given the password autofill hint.
    m_password = new CustomTextField(QStringLiteral("password"));
    m_password->setObscureText(true);
    m_password->setKeyboardType(KeyboardType::visiblePassword);
    m_password->setAutofillHints({QStringLiteral("password")});
    m_password->setAutocorrect(false);
    m_password->setEnableSuggestions(false);
    // The validators require a value, exactly 6 characters, and letters or digits only. "ab12"
    // fails the length rule and "ab12!x" fails the pattern.
    m_password->setValidator(Validators::compose(
        {Validators::required(kelvora::tr(QStringLiteral("miscellaneous.validations.required"),
                                          {{QStringLiteral("field"), passwordLabel}})),
         Validators::equalLength(6, kelvora::tr(QStringLiteral("miscellaneous.validations.equal_length"),
                                                {{QStringLiteral("value"), QStringLiteral("6")}})),
         Validators::match(QStringLiteral("^[a-zA-Z0-9]+$"),
                           kelvora::tr(QStringLiteral("miscellaneous.validations.alphanumeric")))}));
    auto *eye = new PasswordEyeButton;
    eye->setTextHidden(true);
    // The eye flips the obscuring and then mirrors the field's new state, so the two cannot drift
    // apart.
    connect(eye, &QAbstractButton::clicked, this, [this, eye] {
        m_password->setObscureText(!m_password->obscureText());
        eye->setTextHidden(m_password->obscureText());
    });
    m_password->setSuffix(eye);
    m_passwordBox = new LabeledField(passwordLabel, m_password, form);
    formColumn->addWidget(m_passwordBox);
    formColumn->addStretch();
    scroll->setWidget(form);
    contentColumn->addWidget(scroll, 1);
    // Validates the fields inside the form widget; both press() and runSave() check it. It is
    // reparented so that the screen owns it.
    m_form = new FormState(form);
    m_form->setParent(this);

    m_main = new CustomElevatedButton(QString(), kit::argb(0xFFCEEFCE), kit::argb(0xFF2D912C), std::nullopt, m_content);
    m_main->setObjectName(QStringLiteral("summaryMainButton"));
    connect(m_main, &QAbstractButton::clicked, this, &MemoryConfigurationSummaryScreen::press);
    setDefaultButton(m_main);
    contentColumn->addWidget(m_main);
    m_pages->addWidget(m_content);

    // Back is ignored while a save or a password request is in progress.
    setOnBack([this] {
        AppRouter *router = AppRouter::of(this);
        if (router && !isBusyNow())
            router->pop();
    });
    // Each orchestrator transition may toast, re-render, navigate or open the password sheet.
    m_bloc->onTransition(this, [this](const auto &change) { onBlocChanged(change); });
    // The lock choice lives in the document: coming back shows it again.
    if (m_document->lockChoice() != LockChoice::noChange)
        m_lock->setValue(int(m_document->lockChoice()));
    connect(m_document.get(), &MemoryConfigurationDocument::changed, this, &MemoryConfigurationSummaryScreen::render);
    render();
    // The memory-type read is queued for the event loop, so it starts after the constructor has
    // returned.
    QTimer::singleShot(0, this, [this] { m_bloc->add(FetchEeTypeRequested{}); });
}

bool MemoryConfigurationSummaryScreen::isConnected() const
{
    return m_bloc->state().isConnected;
}

// Busy means a save or a password request is in progress; a memory-type read does not count.
bool MemoryConfigurationSummaryScreen::isBusyNow() const
{
    return m_bloc->state().saveMemoryConfigurationStatus == SaveMemoryConfigurationStatus::inProgress ||
           m_bloc->state().requestPasswordStatus == RequestPasswordStatus::inProgress;
}

// The new password field applies only with a connection and when the document needs a new
// password.
bool MemoryConfigurationSummaryScreen::passwordShown() const
{
    return isConnected() && m_document->needsNewPassword();
}

// Finds the summary row whose label matches the translation of labelKey and returns its value; it
// returns empty when there is no card or no matching row.
QString MemoryConfigurationSummaryScreen::summaryValue(const QString &labelKey) const
{
    if (!m_summary)
        return {};
    for (SummaryRowView *row : m_summary->findChildren<SummaryRowView *>())
        if (row->labelView()->text() == kelvora::tr(labelKey))
            return row->valueView()->text();
    return {};
}

void MemoryConfigurationSummaryScreen::chooseLock(LockChoice choice)
{
    m_document->chooseLock(choice);
}

void MemoryConfigurationSummaryScreen::render()
{
    // A copy, so the values stay the same for the whole render.
    const MemoryConfigurationOrchestratorState state = m_bloc->state();
    // The page shown before this render, compared at the end to decide whether the form should
    // take focus.
    const QWidget *pageBefore = m_pages->currentWidget();
    // The read in progress shows the spinner, a failed read shows the retry page, and any other
    // status shows the form.
    switch (state.fetchEeTypeStatus) {
    case FetchEeTypeStatus::inProgress:
        m_pages->setCurrentWidget(m_progress);
        break;
    case FetchEeTypeStatus::failure: {
        // A failed read without an error still shows a message, taken from an unknown failure.
        const FailurePtr error =
            state.error ? state.error : std::make_shared<UnknownFailure>(QStringLiteral("An unknown error occurred"));
        m_retry->setMessage(failureMessage(error));
        m_pages->setCurrentWidget(m_retry);
        break;
    }
    default:
        m_pages->setCurrentWidget(m_content);
    }

    const std::optional<Memory> &memory = m_document->memory();
    // With no memory, or no remotes set, the counts below are taken over an empty list and the
    // size is 0.
    const QList<Remote> remotes = memory ? memory->remotes.value_or(QList<Remote>()) : QList<Remote>();
    const int size = memory ? memory->memoryType.size : 0;
    const auto virtuals =
        std::count_if(remotes.cbegin(), remotes.cend(), [](const Remote &r) { return r.type == RemoteType::virtual_; });
    // The address row shows "-" when there is no address or it is empty.
    const QString address =
        memory && !memory->address.value_or(QString()).isEmpty() ? *memory->address : QStringLiteral("-");
    if (m_summary) {
        // Gone from the page at once; deleted once the events that reached it are done.
        m_summary->hide();
        m_summaryBox->removeWidget(m_summary);
        m_summary->deleteLater();
    }
    // The card is rebuilt on every render from the document. With size 8 and 5 remotes, 2 of them
    // virtual, it shows free 3, used 5 and virtual 2; virtual remotes count as used.
    m_summary = new SummaryCard({
        {kelvora::tr(QStringLiteral("models.memory.name")), memory ? memory->name : QString(), {}},
        {kelvora::tr(QStringLiteral("models.memory.address")), address, {}},
        {kelvora::tr(QStringLiteral("models.memory.free_space")), QString::number(size - remotes.size()), {}},
        {kelvora::tr(QStringLiteral("models.memory.used_space")), QString::number(remotes.size()), {}},
        {kelvora::tr(QStringLiteral("models.memory.virtual_remotes")), QString::number(virtuals), {}},
        {kelvora::tr(QStringLiteral("models.memory_type.size")),
         memory ? memoryTypeText(memory->memoryType) : QString(),
         {}},
    });
    m_summary->setObjectName(QStringLiteral("memorySummary"));
    m_summaryBox->addWidget(m_summary);
    // The note is shown only over the internet when the document holds a kept write, and it names
    // the gateway by the state's deviceId.
    const bool relayedKeptWrite = state.connectionType == ConnectionType::internet && m_document->holdsKeptWrite();
    m_relayNote->setText(relayedKeptWrite ? kelvora::tr(prefix + QStringLiteral("text.relay_receiver"),
                                                        {{QStringLiteral("gateway"), state.deviceId}})
                                          : QString());
    m_relayNote->setVisible(relayedKeptWrite);

    m_lockBox->setVisible(isConnected());
    m_passwordBox->setVisible(passwordShown());
    const bool busy = isBusyNow();
    m_main->setLoading(busy);
    // While busy with progress reported, the label shows written/size, as in "3/8". Otherwise it
    // reads Write on device when connected and Finish when not.
    if (busy && state.writeToMemoryProgress > 0)
        m_main->setLabel(QString::number(state.writeToMemoryProgress) + QLatin1Char('/') + QString::number(size));
    else
        m_main->setLabel(kelvora::tr(isConnected() ? QStringLiteral("miscellaneous.buttons.write_on_device")
                                                   : QStringLiteral("miscellaneous.buttons.finish")));
    // Both fields are locked while a save or a password request runs, so the values that go out
    // cannot change.
    m_lock->setEnabled(!busy);
    m_password->setEnabled(!busy);
    // The fields and Write came after the screen took the keyboard, which the read's page held.
    if (pageBefore != m_content && m_pages->currentWidget() == m_content)
        takeStartingFocus();
}

// Does nothing while busy or without a memory, or when the form fails validation.
void MemoryConfigurationSummaryScreen::press()
{
    if (isBusyNow() || !m_document->memory())
        return;
    if (!m_form->validate())
        return;
    // Without a connection nothing is written here; the button only sends the password request.
    if (!isConnected()) {
        m_bloc->add(RequestPasswordForLockedMemory{});
        return;
    }
    // A read value must equal the chosen type's size, for example 8 against 8. A missing value is
    // compared as -1, and a mismatch such as 16 against 8 stops with a toast.
    const int deviceSize = m_bloc->state().eeTypeValue.value_or(-1);
    if (deviceSize != m_document->memory()->memoryType.size) {
        showFailureToast(DifferentMemoryTypeFailure(
            QStringLiteral("The memory type on the device does not match the selected memory type.")));
        return;
    }
    runDetached(confirmAndWrite(this));
}

// Confirms the write, asks the flow whether a kept write is in the way, and handles it before
// requesting the password.
QCoro::Task<> MemoryConfigurationSummaryScreen::confirmAndWrite(QPointer<MemoryConfigurationSummaryScreen> self)
{
    const std::optional<bool> confirmed = co_await ConfirmDialog::show(
        self, QStringLiteral("miscellaneous.dialogs.confirm.title"), prefix + QStringLiteral("dialogs.confirm.write"),
        QStringLiteral("miscellaneous.buttons.confirm"), QStringLiteral("miscellaneous.buttons.back"));
    if (!self || confirmed != true || !self->m_document->memory())
        co_return;
    using InTheWay = MemoryConfigurationFlow::KeptWriteInTheWay;
    std::shared_ptr<MemoryConfigurationFlow> flow = self->m_flow;
    // Set to false by the failure handler, so a failed lookup or drop ends the flow after its
    // toast.
    bool asked = true;
    // Captures asked by reference; the coroutine frame holds the variable across every await
    // below.
    const auto failed = [&asked](const CustomException &failure, const ApiError *) {
        asked = false;
        showFailureToast(failure);
    };
    InTheWay kept;
    co_await ErrorUtils::runWithErrorHandling(
        findInto(flow->keptWriteInTheWay(*self->m_document->memory(), self->m_document->lockChanged()), &kept), failed);
    if (!self || !asked)
        co_return;
    // A dropped write must be dropped after confirmation before the new one goes; dismissing or
    // answering Back stops here.
    if (kept.kind == InTheWay::Kind::dropped) {
        // As the notice's Drop asks: the receiver may keep part of the write.
        const std::optional<bool> dropping = co_await ConfirmDialog::show(
            self, QStringLiteral("miscellaneous.dialogs.device_write.drop.title"),
            QStringLiteral("miscellaneous.dialogs.device_write.drop.subtitle"),
            QStringLiteral("miscellaneous.buttons.drop"), QStringLiteral("miscellaneous.buttons.back"), false,
            {{QStringLiteral("what"), flow->writeText(kept.name)}});
        if (!self || dropping != true)
            co_return;
        co_await ErrorUtils::runWithErrorHandling(flow->dropCutShortWrite(), failed);
    } else if (kept.kind == InTheWay::Kind::writtenSince) {
        const QString since =
            QLocale(Translations::instance().languageCode()).toString(kept.since.toLocalTime(), QLocale::ShortFormat);
        const std::optional<bool> writing = co_await ConfirmDialog::show(
            self, prefix + QStringLiteral("dialogs.written_since.title"),
            prefix + QStringLiteral("dialogs.written_since.subtitle"), QStringLiteral("miscellaneous.buttons.write"),
            QStringLiteral("miscellaneous.buttons.back"), false,
            {{QStringLiteral("what"), flow->writeText(kept.name)}, {QStringLiteral("since"), since}});
        if (!self || writing != true)
            co_return;
    }
    // Checked again because a failed drop sets asked to false without returning.
    if (!self || !asked)
        co_return;
    // The password request continues the write; its success transition leads to passwordStep().
    self->m_bloc->add(RequestPasswordForLockedMemory{});
}

// Toasts a new error only when the password or save status changed in the same transition. It
// renders before it navigates.
void MemoryConfigurationSummaryScreen::onBlocChanged(
    const StateHolder<MemoryConfigurationOrchestratorState>::Transition &change)
{
    const MemoryConfigurationOrchestratorState &state = change.current;
    const MemoryConfigurationOrchestratorState &previous = change.previous;
    const bool errorChanged = state.error != previous.error && state.error;
    if (state.requestPasswordStatus != previous.requestPasswordStatus && errorChanged)
        showFailureToast(*state.error);
    else if (state.saveMemoryConfigurationStatus != previous.saveMemoryConfigurationStatus && errorChanged)
        showFailureToast(*state.error);
    render();
    // On a save that just succeeded it clears the password, toasts and pops to the operation
    // choice, and returns so that no password step follows.
    if (state.saveMemoryConfigurationStatus != previous.saveMemoryConfigurationStatus &&
        state.saveMemoryConfigurationStatus == SaveMemoryConfigurationStatus::success) {
        // The new password goes with the save; nothing keeps it after.
        m_password->setValue(QString());
        CustomToast::show(ToastType::success, kelvora::tr(QStringLiteral("miscellaneous.toasts.success.title")),
                          text(QStringLiteral("toasts.success.memory_saved")));
        if (AppRouter *router = AppRouter::of(this))
            router->popUntilRouteWithName(MemoryConfigurationOperationChoiceRoute::name);
        return;
    }
    // A password request that just succeeded with a retrieved password moves on to passwordStep().
    if (state.requestPasswordStatus != previous.requestPasswordStatus &&
        state.requestPasswordStatus == RequestPasswordStatus::success && state.retrievedPassword)
        passwordStep();
}

// Acts only while the summary route is the current one, so a transition that arrives while another
// route is on top opens nothing.
void MemoryConfigurationSummaryScreen::passwordStep()
{
    AppRouter *router = AppRouter::of(this);
    if (!router || router->currentRouteName() != MemoryConfigurationSummaryRoute::name)
        return;
    const QString current = m_bloc->state().retrievedPassword.value_or(QString());
    // A retrieved password not 6 characters long is not asked for; the save runs directly.
    if (current.size() != 6) {
        runSave();
        return;
    }
    QPointer<MemoryConfigurationSummaryScreen> self(this);
    // The sheet gets the retrieved password. The first callback saves on success; the last reports
    // the failure to the bloc and shows a toast. Both go through a QPointer in case the screen is
    // gone.
    PasswordBottomSheet::show(
        this, kelvora::tr(QStringLiteral("core.presentation.widgets.password_bottom_sheet.error")),
        [self] {
            if (self)
                self->runSave();
        },
        current, kelvora::tr(QStringLiteral("core.presentation.widgets.password_bottom_sheet.subtitle")),
        kelvora::tr(QStringLiteral("core.presentation.widgets.password_bottom_sheet.title")),
        [self] {
            if (!self)
                return;
            self->m_bloc->add(PasswordVerificationFailed{});
            showFailureToast(PasswordVerificationFailedFailure(QStringLiteral("Wrong password")));
        });
}

// Validates again because the sheet may have run after the fields changed. The password is sent
// only when the field is shown, that is connected and needing a new password; otherwise it is an
// empty optional.
void MemoryConfigurationSummaryScreen::runSave()
{
    if (!m_document->memory() || !m_form->validate())
        return;
    std::optional<QString> password;
    if (passwordShown())
        password = m_password->text();
    m_bloc->add(SaveMemoryConfigurationRequested{*m_document->memory(), std::move(password)});
}

} // namespace kelvora
