#include "core/presentation/widgets/retry_error.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/custom_primary_button.h"
#include "core/theme/text_styles.h"

namespace kelvora {

RetryError::RetryError(const QString &message, std::function<void()> onRetry, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("retryError"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addStretch();
    m_message = new QLabel(message, this);
    m_message->setObjectName(QStringLiteral("retryMessage"));
    m_message->setFont(TextStyles::subheaderLight.font());
    m_message->setStyleSheet(QStringLiteral("color: #91979D;"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setContentsMargins(32, 0, 32, 0);
    // An empty message still takes its line.
    m_message->setMinimumHeight(QFontMetrics(m_message->font()).height());
    layout->addWidget(m_message);
    m_button = new CustomPrimaryButton(kelvora::tr(QStringLiteral("miscellaneous.buttons.retry")), this);
    m_button->setObjectName(QStringLiteral("retryButton"));
    layout->addWidget(m_button);
    layout->addStretch();
    connect(m_button, &QAbstractButton::clicked, this, [onRetry = std::move(onRetry)] {
        if (onRetry)
            onRetry();
    });
}

void RetryError::setMessage(const QString &message)
{
    m_message->setText(message);
}

QString RetryError::message() const
{
    return m_message->text();
}

void RetryError::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        m_button->setLabel(kelvora::tr(QStringLiteral("miscellaneous.buttons.retry")));
}

} // namespace kelvora
