/*
 * Builds a rounded white dialog with a title, a grey message and a row of right-aligned buttons.
 * It holds translation keys rather than text and translates them on construction, on new content
 * arguments and on each language change. Each button emits answered, and open connects that signal
 * to closing the dialog's modal in the router. open then awaits the modal's result and turns it
 * into true, false or nothing. show builds the dialog and passes it to open, and askToDropChanges
 * is show with fixed keys, taking a missing answer as false.
 */
#include "core/presentation/widgets/confirm_dialog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/custom_action_button.h"
#include "core/routing/app_router.h"
#include "core/theme/text_styles.h"

namespace kelvora {

ConfirmDialog::ConfirmDialog(const QString &title, const QString &content, const std::optional<QString> &confirmText,
                             const std::optional<QString> &cancelText, bool hideCancelButton, QWidget *parent)
    : QWidget(parent), m_titleKey(title), m_contentKey(content),
      m_confirmKey(confirmText.value_or(QStringLiteral("miscellaneous.buttons.save"))),
      m_cancelKey(cancelText.value_or(QStringLiteral("miscellaneous.buttons.cancel")))
{
    setObjectName(QStringLiteral("confirmDialog"));
    setMinimumWidth(280);
    setMaximumWidth(560);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("dialogTitle"));
    m_title->setFont(TextStyles::titleHeavy.font());
    m_title->setWordWrap(true);
    layout->addWidget(m_title);
    m_content = new QLabel(this);
    m_content->setObjectName(QStringLiteral("dialogContent"));
    m_content->setFont(TextStyles::subheaderLight.font());
    m_content->setStyleSheet(QStringLiteral("color: #91979D;"));
    m_content->setWordWrap(true);
    layout->addWidget(m_content);
    layout->addSpacing(8);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch();
    // Without the cancel button, m_cancel stays null, which both retranslate and the focus proxy
    // below check for.
    if (!hideCancelButton) {
        m_cancel = new CustomActionButton(QString(), QColor::fromRgba(0xFFDD052B), this);
        m_cancel->setObjectName(QStringLiteral("cancelButton"));
        connect(m_cancel, &QAbstractButton::clicked, this, [this] { emit answered(false); });
        actions->addWidget(m_cancel);
    }
    m_confirm = new CustomActionButton(QString(), QColor::fromRgba(0xFFDD052B), this);
    m_confirm->setObjectName(QStringLiteral("confirmButton"));
    connect(m_confirm, &QAbstractButton::clicked, this, [this] { emit answered(true); });
    actions->addWidget(m_confirm);
    layout->addLayout(actions);
    retranslate();
    // Focus given to the dialog goes to cancel when it exists, and otherwise to confirm.
    setFocusProxy(m_cancel ? static_cast<QWidget *>(m_cancel) : m_confirm);
}

QCoro::Task<std::optional<bool>> ConfirmDialog::show(QWidget *context, QString title, QString content,
                                                     std::optional<QString> confirmText,
                                                     std::optional<QString> cancelText, bool hideCancelButton,
                                                     QHash<QString, QString> contentArgs)
{
    // Made without a parent; open deletes it itself when no router is found.
    auto *dialog = new ConfirmDialog(title, content, confirmText, cancelText, hideCancelButton);
    dialog->setContentArgs(std::move(contentArgs));
    co_return co_await open(context, dialog);
}

QCoro::Task<std::optional<bool>> ConfirmDialog::open(QWidget *context, ConfirmDialog *dialog)
{
    QPointer<AppRouter> router = AppRouter::of(context);
    if (!router) {
        delete dialog;
        co_return std::nullopt;
    }
    // With the dialog as receiver, the connection ends with the dialog. The router is found from
    // the dialog at click time and closes the modal with the answer as its result.
    connect(dialog, &ConfirmDialog::answered, dialog, [dialog](bool confirmed) {
        if (AppRouter *owner = AppRouter::of(dialog))
            owner->closeModal(dialog, confirmed);
    });
    const QVariant result = co_await router->showModal(dialog, ModalStyle::dialog);
    // An invalid result means the modal closed without a value; a value passed by closeModal
    // becomes true or false.
    if (!result.isValid())
        co_return std::nullopt;
    co_return result.toBool();
}

QCoro::Task<bool> ConfirmDialog::askToDropChanges(QWidget *context)
{
    const std::optional<bool> answer =
        co_await show(context, QStringLiteral("miscellaneous.dialogs.confirm.title"),
                      QStringLiteral("miscellaneous.dialogs.confirm.subtitle.unsaved_changes"),
                      QStringLiteral("miscellaneous.buttons.confirm"), QStringLiteral("miscellaneous.buttons.cancel"));
    // A dismissed dialog or a missing router counts as staying, so nullopt gives false.
    co_return answer.value_or(false);
}

void ConfirmDialog::setContentArgs(QHash<QString, QString> args)
{
    // The arguments fill placeholders in the content text only; the title and buttons are
    // translated without them.
    m_contentArgs = std::move(args);
    retranslate();
}

void ConfirmDialog::retranslate()
{
    m_title->setText(kelvora::tr(m_titleKey));
    m_content->setText(kelvora::tr(m_contentKey, m_contentArgs));
    m_confirm->setLabel(kelvora::tr(m_confirmKey));
    if (m_cancel)
        m_cancel->setLabel(kelvora::tr(m_cancelKey));
}

void ConfirmDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    // Only the rounded shape is painted, with radius 28 on every corner.
    painter.drawRoundedRect(QRectF(rect()), 28, 28);
}

void ConfirmDialog::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // On a language change, every text is looked up again from the stored keys and arguments.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

} // namespace kelvora
