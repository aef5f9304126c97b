/*
 * Writes a new password to the board through the flow's orchestrator. makeBody builds the form
 * before the base class exists, so the constructor finds the field by the object name "password"
 * and the eye button by type; both lookups depend on those staying unique in the body. write
 * validates the input, asks for confirmation and sends SavePasswordRequested. onState follows only
 * writeStatus: it shows loading and empties the field on success, while the outcome toast comes
 * from the summary screen.
 */
#include "features/control_boards_configuration/presentation/screens/control_boards_configuration_set_password_screen.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/base_heading.h"
#include "core/presentation/widgets/base_secondary_app_bar.h"
#include "core/presentation/widgets/confirm_dialog.h"
#include "core/presentation/widgets/custom_action_button.h"
#include "core/presentation/widgets/custom_text_field.h"
#include "core/presentation/widgets/kit_painting.h"
#include "core/presentation/widgets/password_eye_button.h"
#include "core/presentation/widgets/typed_content.h"
#include "core/routing/app_router.h"
#include "core/theme/text_styles.h"
#include "core/utils/async.h"

namespace kelvora {

namespace {
// Translation keys of this screen begin with this prefix.
const QString prefix = QStringLiteral("features.control_boards_configuration.presentation.screens.set_password.");

// Returns a scroll area holding the field and the hint; the constructor searches it for its
// children.
QWidget *makeBody()
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("passwordForm"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto *field = new CustomTextField(QStringLiteral("password"));
    field->setObjectName(QStringLiteral("password"));
    field->setKeyboardType(KeyboardType::visiblePassword);
    field->setAutofillHints({QStringLiteral("password")});
    field->setAutocorrect(false);
    field->setEnableSuggestions(false);
    field->setObscureText(true);
    // The checks run in this order: empty, not exactly six characters, then anything but ASCII
    // letters and digits. "abc12" fails on length and "abc12!" on the pattern.
    field->setValidator(Validators::compose({
        Validators::required(kelvora::tr(QStringLiteral("miscellaneous.validations.required"),
                                         {{QStringLiteral("field"), QStringLiteral("Password")}})),
        Validators::equalLength(6, kelvora::tr(QStringLiteral("validations.equal_length"),
                                               {{QStringLiteral("value"), QStringLiteral("6")}})),
        Validators::match(QStringLiteral("^[a-zA-Z0-9]+$"),
                          kelvora::tr(QStringLiteral("miscellaneous.validations.alphanumeric"))),
    }));
    auto *eye = new PasswordEyeButton;
    eye->setTextHidden(true);
    field->setSuffix(eye);
    // Flips the field's hiding and keeps the eye icon in step; the field is the context, so the
    // link ends with it.
    QObject::connect(eye, &QAbstractButton::clicked, field, [field, eye] {
        const bool hidden = !field->obscureText();
        field->setObscureText(hidden);
        eye->setTextHidden(hidden);
    });
    column->addWidget(field);

    auto *hint = new QLabel(kelvora::tr(prefix + QStringLiteral("form.password.hint")));
    hint->setObjectName(QStringLiteral("passwordHint"));
    hint->setFont(TextStyles::bodyLight.font());
    kit::setTextColor(hint, kit::argb(0xFF91979D));
    hint->setWordWrap(true);
    column->addWidget(hint);
    // The stretch keeps the field and hint at the top of the scroll area.
    column->addStretch(1);
    scroll->setWidget(content);
    return scroll;
}
} // namespace

ControlBoardsConfigurationSetPasswordScreen::ControlBoardsConfigurationSetPasswordScreen(
    std::shared_ptr<BoardConfigurationFlow> flow, QWidget *parent)
    : BaseSecondaryScreen(new BaseSecondaryAppBar(
                              true, new CustomActionButton(kelvora::tr(QStringLiteral("miscellaneous.buttons.write")))),
                          new BaseHeading(kelvora::tr(prefix + QStringLiteral("title")),
                                          kelvora::tr(prefix + QStringLiteral("subtitle"))),
                          makeBody(), nullptr, true, parent),
      m_flow(std::move(flow)), m_bloc(m_flow->orchestrator()),
      m_password(body()->findChild<CustomTextField *>(QStringLiteral("password"))),
      m_eye(body()->findChild<PasswordEyeButton *>()), m_write(static_cast<CustomActionButton *>(appBar()->trailing()))
{
    setObjectName(QStringLiteral("controlBoardsConfigurationSetPasswordScreen"));
    m_write->setObjectName(QStringLiteral("writePasswordButton"));
    // write is a static coroutine that receives a QPointer, so it can tell after its await whether
    // the screen was deleted.
    connect(m_write, &QAbstractButton::clicked, this, [this] { runDetached(write(this)); });
    setDefaultButton(m_write);
    m_bloc->onTransition(this, [this](const auto &change) { onState(change); });
}

bool ControlBoardsConfigurationSetPasswordScreen::hasUnsavedWork() const
{
    return holdsTypedContent({m_password});
}

QCoro::Task<>
ControlBoardsConfigurationSetPasswordScreen::write(QPointer<ControlBoardsConfigurationSetPasswordScreen> self)
{
    // A busy screen means a write is running, so no second request is sent.
    if (self->isBusy())
        co_return;
    // Invalid input puts the focus on the field, and no dialog opens.
    if (!self->m_password->validate()) {
        self->m_password->setFocus(Qt::OtherFocusReason);
        co_return;
    }
    const std::optional<bool> confirmed =
        co_await ConfirmDialog::show(self, QStringLiteral("miscellaneous.dialogs.confirm.title"),
                                     prefix + QStringLiteral("dialogs.confirm.set_password"));
    // The screen may be gone after the dialog. Anything but an explicit true, including a
    // dismissed dialog, sends nothing.
    if (!self || confirmed != true)
        co_return;
    AppRouter *router = AppRouter::of(self);
    // If the user left this screen while the dialog was open, the request is dropped.
    if (!router || router->currentScreen() != self)
        co_return;
    self->m_bloc->add(SavePasswordRequested{self->m_password->text()});
}

void ControlBoardsConfigurationSetPasswordScreen::onState(const BoardConfigurationOrchestratorBloc::Transition &change)
{
    // Only changes of writeStatus count, so news from other operations is ignored.
    if (!change.moved(&BoardConfigurationOrchestratorState::writeStatus))
        return;
    const ConfigurationWriteStatus status = change.current.writeStatus;
    const bool busy = status == ConfigurationWriteStatus::loading;
    m_write->setLoading(busy);
    setBusy(busy, {m_write});
    // Emptying the field also ends its unsaved work, so closing no longer asks first.
    if (status == ConfigurationWriteStatus::success)
        m_password->reset();
}

} // namespace kelvora
