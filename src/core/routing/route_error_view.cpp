/*
 * Builds the page shown when a screen can not be opened: a centred column holds a title, a message
 * and an optional retry button, and setBack can add a back button later. The texts are not set
 * where the widgets are made. The constructor and setBack each end in retranslate, which reads the
 * stored keys and arguments again, and a LanguageChange event repeats it, so the page follows a
 * switch of language while it is shown.
 */
#include "core/routing/route_error_view.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/extensions/string_extensions.h"
#include "core/theme/text_styles.h"

namespace kelvora {

RouteErrorView::RouteErrorView(QString titleKey, QString messageKey, QHash<QString, QString> args,
                               std::function<void()> retry, QWidget *parent)
    : QWidget(parent), m_titleKey(std::move(titleKey)), m_messageKey(std::move(messageKey)), m_args(std::move(args)),
      m_title(new QLabel(this)), m_message(new QLabel(this))
{
    setObjectName(QStringLiteral("routeErrorView"));
    setAutoFillBackground(true);
    m_title->setObjectName(QStringLiteral("routeErrorTitle"));
    m_message->setObjectName(QStringLiteral("routeErrorMessage"));
    m_title->setAlignment(Qt::AlignCenter);
    m_message->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    m_message->setWordWrap(true);
    m_title->setFont(TextStyles::titleHeavy.font());
    m_message->setFont(TextStyles::bodyLight.font());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addStretch();
    layout->addWidget(m_title);
    layout->addSpacing(12);
    layout->addWidget(m_message);
    // Without a retry callback no button is made, so m_retry stays null and retranslate skips it.
    if (retry) {
        m_retry = new QPushButton(this);
        m_retry->setObjectName(QStringLiteral("routeErrorRetry"));
        connect(m_retry, &QPushButton::clicked, this, [retry = std::move(retry)] { retry(); });
        layout->addSpacing(16);
        layout->addWidget(m_retry, 0, Qt::AlignHCenter);
    }
    layout->addStretch();
    retranslate();
}

void RouteErrorView::setBack(std::function<void()> back)
{
    // A second call, or an empty callback, leaves the page as it is, so at most one back button is
    // added.
    if (m_back || !back)
        return;
    m_back = new QPushButton(this);
    m_back->setObjectName(QStringLiteral("routeErrorBack"));
    connect(m_back, &QPushButton::clicked, this, [back = std::move(back)] { back(); });
    // The cast holds because the constructor set a QVBoxLayout on this widget.
    auto *column = static_cast<QVBoxLayout *>(layout());
    // Under the message and the retry, above the closing stretch.
    column->insertSpacing(column->count() - 1, 16);
    // count() - 1 is read again after the spacing went in, so the spacing and then the button both
    // land just before the closing stretch.
    column->insertWidget(column->count() - 1, m_back, 0, Qt::AlignHCenter);
    retranslate();
}

void RouteErrorView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    // The event still reaches QWidget, so its own handling of the change is kept.
    QWidget::changeEvent(event);
}

void RouteErrorView::retranslate()
{
    m_title->setText(kelvora::tr(m_titleKey, m_args));
    m_message->setText(kelvora::tr(m_messageKey, m_args));
    if (m_retry)
        m_retry->setText(kelvora::tr(QStringLiteral("miscellaneous.buttons.retry")));
    if (m_back)
        m_back->setText(kelvora::tr(QStringLiteral("miscellaneous.buttons.back")));
}

} // namespace kelvora
