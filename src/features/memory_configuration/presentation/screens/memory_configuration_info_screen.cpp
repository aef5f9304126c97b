/*
 * Builds a form for a new memory, with a required name and an optional address, and sends it
 * through the flow's document. The Next button and Return in either field both call next(). next()
 * checks the m_submitting guard and the form, then trims both inputs, marks the screen as
 * submitting and starts submit() without waiting for it. submit() asks the document to start a new
 * memory and shows a toast if that fails. It then clears the busy state and, when the start
 * succeeded and this screen is still on top, pushes the remote-adding route.
 */
#include "features/memory_configuration/presentation/screens/memory_configuration_info_screen.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/base_heading.h"
#include "core/presentation/widgets/base_secondary_app_bar.h"
#include "core/presentation/widgets/custom_action_button.h"
#include "core/presentation/widgets/custom_text_field.h"
#include "core/presentation/widgets/failure_toast.h"
#include "core/presentation/widgets/form_field.h"
#include "core/presentation/widgets/kit_painting.h"
#include "core/presentation/widgets/labeled_text_field.h"
#include "core/presentation/widgets/validators.h"
#include "core/routing/app_router.h"
#include "core/theme/text_styles.h"
#include "core/utils/async.h"
#include "core/utils/error_utils.h"
#include "features/memory_configuration/memory_configuration_document.h"
#include "features/memory_configuration/memory_configuration_flow.h"
#include "features/memory_configuration/presentation/memory_configuration_routes.h"

namespace kelvora {

namespace {
// Builds a key under this screen's prefix and translates it, so "title" looks up
// "features.memory_configuration.presentation.screens.info.title".
QString text(const char *key)
{
    return kelvora::tr(QStringLiteral("features.memory_configuration.presentation.screens.info.") + QLatin1String(key));
}
} // namespace

MemoryConfigurationInfoScreen::MemoryConfigurationInfoScreen(std::shared_ptr<MemoryConfigurationFlow> flow,
                                                             QWidget *parent)
    : BaseSecondaryScreen(new BaseSecondaryAppBar(
                              true, new CustomActionButton(kelvora::tr(QStringLiteral("miscellaneous.buttons.next")))),
                          new BaseHeading(text("title"), text("subtitle")), new QWidget, nullptr, true, parent),
      m_flow(std::move(flow)), m_bloc(m_flow->orchestrator()), m_document(m_flow->document())
{
    setObjectName(QStringLiteral("memoryConfigurationInfoScreen"));
    // The trailing widget is the CustomActionButton handed to the app bar in the initializer list,
    // so this cast holds only while those two stay paired.
    m_next = static_cast<CustomActionButton *>(appBar()->trailing());
    m_next->setObjectName(QStringLiteral("nextButton"));
    connect(m_next, &QAbstractButton::clicked, this, &MemoryConfigurationInfoScreen::next);

    // The form sits in a frameless scroll area so it can scroll when the window is too short; the
    // horizontal bar is off, so content only ever scrolls vertically.
    auto *outer = new QVBoxLayout(body());
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(body());
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("memoryInfoForm"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    // The same label is used in the required-field message and, with " *" appended, as the visible
    // field label.
    const QString nameLabel = kelvora::tr(QStringLiteral("models.memory.name"));
    m_name = new CustomTextField(QStringLiteral("name"));
    m_name->setObjectName(QStringLiteral("name"));
    m_name->setKeyboardType(KeyboardType::name);
    m_name->setValidator(Validators::required(
        kelvora::tr(QStringLiteral("miscellaneous.validations.required"), {{QStringLiteral("field"), nameLabel}})));
    column->addWidget(new LabeledField(nameLabel + QStringLiteral(" *"), m_name));
    m_address = new CustomTextField(QStringLiteral("address"));
    m_address->setObjectName(QStringLiteral("address"));
    column->addWidget(new LabeledField(kelvora::tr(QStringLiteral("models.memory.address")), m_address));
    // Return in either field goes through next(), so it meets the same submitting and validation
    // guards as the button.
    for (CustomTextField *field : {m_name, m_address})
        connect(field->lineEdit(), &QLineEdit::returnPressed, this, &MemoryConfigurationInfoScreen::next);

    auto *note = new QLabel(kelvora::tr(QStringLiteral("miscellaneous.forms.note")));
    note->setObjectName(QStringLiteral("formNote"));
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    note->setFont(TextStyles::captionLight.font());
    kit::setTextColor(note, kit::argb(0xFF91979D));
    column->addWidget(note);
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    // The form state is created last, over the content widget that already holds both fields;
    // next() relies on its validate().
    m_form = new FormState(content);
}

// Keeps three things in step: the flag next() checks, the button's loading look and the screen's
// busy state.
void MemoryConfigurationInfoScreen::setSubmitting(bool submitting)
{
    m_submitting = submitting;
    m_next->setLoading(submitting);
    setBusy(submitting);
}

void MemoryConfigurationInfoScreen::next()
{
    // One press sets one memory up and opens one learning screen.
    if (m_submitting || !m_form->validate())
        return;
    // Both inputs are trimmed, so an address made only of spaces counts as empty and is passed on
    // as nullopt.
    const QString name = m_name->text().trimmed();
    const QString address = m_address->text().trimmed();
    setSubmitting(true);
    // The raw this becomes a QPointer in submit(), which lets the coroutine notice that the screen
    // was deleted while it waited.
    runDetached(submit(this, address.isEmpty() ? std::nullopt : std::optional<QString>(address), name));
}

QCoro::Task<> MemoryConfigurationInfoScreen::submit(QPointer<MemoryConfigurationInfoScreen> self,
                                                    std::optional<QString> address, QString name)
{
    // The document is copied into the coroutine frame before any await, so it stays alive even if
    // the screen is gone when the await returns.
    std::shared_ptr<MemoryConfigurationDocument> document = self->m_document;
    // Stays true unless the error handler runs; it is what decides whether to navigate.
    bool ok = true;
    // Temporaries inside a co_await expression are destroyed twice by this
    // compiler: the task is made first and then awaited.
    co_await ErrorUtils::runWithErrorHandling(document->startNew(std::move(address), std::move(name)),
                                              [&ok](const CustomException &failure, const ApiError *) {
                                                  ok = false;
                                                  showFailureToast(failure);
                                              });
    // The screen may have been closed during the await; then there is nothing left to update.
    if (!self)
        co_return;
    // Submitting is cleared on failure too, so the user can press Next again.
    self->setSubmitting(false);
    AppRouter *router = AppRouter::of(self);
    // Nothing is pushed if the start failed, no router is found, or the user has already moved to
    // another screen.
    if (!ok || !router || router->currentScreen() != self.data())
        co_return;
    // The import option is offered only for a document that is new while the orchestrator reports
    // a connection.
    const bool showImportButton = document->isNew() && self->m_bloc->state().isConnected;
    router->push(MemoryConfigurationRemotesAddRoute(self->m_flow->visit(), showImportButton));
}

} // namespace kelvora
