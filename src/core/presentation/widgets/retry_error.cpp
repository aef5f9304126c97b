/*
 * Stacks a wrapped, centred message above a retry button between two stretches, so both sit in the
 * middle of the space. A click runs the caller's onRetry when it is set. FocusOnShow watches the
 * view's Show events and, one event-loop turn later, offers the button to the nearest BaseScreen
 * ancestor through offerFocus. changeEvent retranslates the button's label; the message stays as
 * the caller gave it.
 */
#include "core/presentation/widgets/retry_error.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "core/extensions/string_extensions.h"
#include "core/presentation/base/base_screen.h"
#include "core/presentation/base/focus_offer.h"
#include "core/presentation/widgets/custom_primary_button.h"
#include "core/theme/text_styles.h"

namespace kelvora {

namespace {
// The retry button takes the keyboard each time its view shows in a screen.
class FocusOnShow final : public QObject {
public:
    // Parented to the view, the helper is deleted with it; it filters only that view's events.
    FocusOnShow(QWidget *view, QWidget *button) : QObject(view), m_view(view), m_button(button)
    {
        view->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only the view's own Show is acted on, and every event still goes on unchanged.
        if (watched == m_view && event->type() == QEvent::Show) {
            // Once the page that showed it has settled.
            QTimer::singleShot(0, this, [this] {
                BaseScreen *screen = nullptr;
                // The walk stops at the first BaseScreen; with none, screen stays null and is
                // passed on as it is.
                for (QWidget *up = m_view->parentWidget(); up && !screen; up = up->parentWidget())
                    screen = qobject_cast<BaseScreen *>(up);
                offerFocus(screen, m_button);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_view;
    // The button may be gone by the time the delayed call runs; the QPointer then reads null.
    QPointer<QWidget> m_button;
};
} // namespace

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
    // An empty onRetry makes the click do nothing.
    connect(m_button, &QAbstractButton::clicked, this, [onRetry = std::move(onRetry)] {
        if (onRetry)
            onRetry();
    });
    // A screen given the keyboard later (a sheet above it closed) passes it on to the button too.
    new FocusOnShow(this, m_button);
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
