/*
 * Builds the modal that asks how many virtual remotes to add and turns its answer into an optional
 * number. The constructor lays out the title, the subtitle, the count field, and the Cancel and
 * Insert buttons. Both buttons end in the answered signal, but Insert emits it only after
 * accepted() passes. show() opens the dialog through the router found from the context. It closes
 * the dialog with the count as a QVariant, or an invalid one on cancel, and after the await reads
 * that QVariant back as the result.
 */
#include "features/memory_configuration/presentation/widgets/add_virtual_remotes_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/custom_action_button.h"
#include "core/presentation/widgets/custom_text_field.h"
#include "core/presentation/widgets/form_field.h"
#include "core/presentation/widgets/kit_painting.h"
#include "core/routing/app_router.h"
#include "core/theme/text_styles.h"

namespace kelvora {

namespace {
// Every translation key of the dialog starts with this prefix, so "title" is looked up as the
// prefix followed by title.
const QString prefix = QStringLiteral("features.memory_configuration.presentation.widgets.add_virtual_remotes_dialog.");
}

AddVirtualRemotesDialog::AddVirtualRemotesDialog(int maximum, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("addVirtualRemotesDialog"));
    setMinimumWidth(280);
    setMaximumWidth(560);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    auto *title = new QLabel(kelvora::tr(prefix + QStringLiteral("title")), this);
    title->setFont(TextStyles::titleHeavy.font());
    title->setWordWrap(true);
    layout->addWidget(title);
    auto *subtitle = new QLabel(kelvora::tr(prefix + QStringLiteral("subtitle")), this);
    subtitle->setFont(TextStyles::subheaderLight.font());
    kit::setTextColor(subtitle, kit::argb(0xFF91979D));
    subtitle->setWordWrap(true);
    layout->addWidget(subtitle);
    // Filled in with the most at once: the dialog opens with it.
    m_count = new CustomTextField(QStringLiteral("count"), QString::number(maximum), this);
    m_count->setKeyboardType(KeyboardType::number);
    // Typing replaces the count it opens with.
    m_count->lineEdit()->selectAll();
    // Only plain digits are a count: "", "abc" and "1e1" are refused with a reason.
    const QString whole = kelvora::tr(QStringLiteral("miscellaneous.validations.numeric"));
    // The rules are combined in this order on the field's text: with a maximum of 8, "0" fails the
    // minimum of 1, "9" fails the maximum, and "5" passes every rule.
    m_count->setValidator(Validators::compose(
        {Validators::required(whole), Validators::match(QStringLiteral("^[0-9]+$"), whole),
         Validators::min(
             1, kelvora::tr(QStringLiteral("validations.min"), {{QStringLiteral("value"), QStringLiteral("1")}})),
         Validators::max(maximum, kelvora::tr(QStringLiteral("validations.max"),
                                              {{QStringLiteral("value"), QString::number(maximum)}}))}));
    layout->addWidget(m_count);
    m_form = new FormState(this);
    m_form->setParent(this);

    auto *actions = new QHBoxLayout;
    actions->addStretch();
    m_cancel = new CustomActionButton(kelvora::tr(QStringLiteral("miscellaneous.buttons.cancel")),
                                      kit::argb(0xFFDD052B), this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_insert = new CustomActionButton(kelvora::tr(QStringLiteral("miscellaneous.buttons.insert")),
                                      kit::argb(0xFFDD052B), this);
    m_insert->setObjectName(QStringLiteral("insertButton"));
    actions->addWidget(m_cancel);
    actions->addWidget(m_insert);
    layout->addLayout(actions);
    // Cancel answers with no count, which the handler in show() turns into closing the modal with
    // an invalid QVariant.
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { emit answered(std::nullopt); });
    // Insert answers only when accepted() yields a number; on a refused entry nothing is emitted
    // and the dialog stays open.
    connect(m_insert, &QAbstractButton::clicked, this, [this] {
        if (const std::optional<int> count = accepted())
            emit answered(count);
    });
    // Enter in the field goes through the Insert button, so it gets the same checks.
    connect(m_count->lineEdit(), &QLineEdit::returnPressed, m_insert, &QAbstractButton::click);
    // A refusal follows the typing, as the kit's value fields do: the message
    // about an earlier count goes, or changes, as the count does.
    connect(m_count, &CustomTextField::changed, this, [this] {
        // Checks again only while an error is shown, so a count is not refused while it is first
        // being typed.
        if (m_count->errorText())
            m_count->validate();
    });
    setFocusProxy(m_count);
}

// Runs the form's validation first, then parses the text; a text that toInt cannot read also gives
// no count. With "12" and a maximum of 20 the result is 12.
std::optional<int> AddVirtualRemotesDialog::accepted()
{
    if (!m_form->validate())
        return std::nullopt;
    bool whole = false;
    const int count = m_count->text().toInt(&whole);
    return whole ? std::optional<int>(count) : std::nullopt;
}

QCoro::Task<std::optional<int>> AddVirtualRemotesDialog::show(QWidget *context, int maximum)
{
    // Without a router for the context no dialog is made and the answer is no count.
    QPointer<AppRouter> router = AppRouter::of(context);
    if (!router)
        co_return std::nullopt;
    auto *dialog = new AddVirtualRemotesDialog(maximum);
    // The router is looked up from the dialog when it answers, and closing passes the count as an
    // int QVariant or an invalid one for no count.
    connect(dialog, &AddVirtualRemotesDialog::answered, dialog, [dialog](std::optional<int> count) {
        if (AppRouter *owner = AppRouter::of(dialog))
            owner->closeModal(dialog, count ? QVariant(*count) : QVariant());
    });
    const QVariant result = co_await router->showModal(dialog, ModalStyle::dialog);
    // An invalid result means no count was given; otherwise it holds the int set by the answered
    // handler.
    if (!result.isValid())
        co_return std::nullopt;
    co_return result.toInt();
}

// Paints the dialog's white card with rounded corners of 28 over its whole rect, with no border.
void AddVirtualRemotesDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(rect()), 28, 28);
}

} // namespace kelvora
