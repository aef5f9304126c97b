/*
 * Shows coloured notification cards stacked at the top of a window. CustomToast::show picks a
 * window with ToastLayer::defaultWindow. ToastLayer::of finds or makes that window's one layer,
 * which builds each card as a child of the window, keeps the cards in arrival order and restacks
 * them after every add, dismissal, window resize and added child. Each card runs its own
 * single-shot timer, sized by lifetimeFor, and an upward swipe closes it sooner. Both paths go
 * through dismiss, whose dismissed signal makes the layer drop the card and close the gap.
 */
#include "core/presentation/widgets/toast.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "core/presentation/widgets/icon_view.h"
#include "core/presentation/widgets/kit_painting.h"
#include "core/theme/text_styles.h"

namespace kelvora {

namespace {
// The painted card is inset by these margins inside the widget's rect, leaving a transparent band
// around each card.
constexpr int marginX = 16;
constexpr int marginY = 8;
// An upward drag further than this closes the toast.
constexpr int swipeDistance = 24;
} // namespace

QColor CustomToast::color(ToastType type)
{
    switch (type) {
    case ToastType::error:
        return kit::argb(0xFFF03738);
    case ToastType::success:
        return kit::argb(0xFF3CC13B);
    case ToastType::info:
        return kit::argb(0xFF33B5E5);
    case ToastType::warning:
        return kit::argb(0xFFF3BB1C);
    }
    // Reached only for a value outside the four enumerators, which gets an invalid colour.
    return {};
}

AppIcon CustomToast::icon(ToastType type)
{
    switch (type) {
    case ToastType::error:
        return AppIcon::ErrorCircle;
    case ToastType::success:
        return AppIcon::CheckCircle;
    case ToastType::info:
        return AppIcon::InfoCircle;
    case ToastType::warning:
        return AppIcon::Warning;
    }
    return AppIcon::InfoCircle;
}

CustomToast::CustomToast(ToastType type, const QString &title, const QString &message, QWidget *parent)
    : QWidget(parent), m_type(type), m_title(title), m_message(message)
{
    setObjectName(QStringLiteral("toast"));
    auto *row = new QHBoxLayout(this);
    // The layout padding is the card inset plus 16, so the content sits 16 pixels inside the
    // painted card.
    row->setContentsMargins(marginX + 16, marginY + 16, marginX + 16, marginY + 16);
    row->setSpacing(16);
    auto *icon = new IconView(CustomToast::icon(type), 24, Qt::white, this);
    icon->setObjectName(QStringLiteral("toastIcon"));
    row->addWidget(icon, 0, Qt::AlignVCenter);

    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    auto *titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("toastTitle"));
    titleLabel->setFont(TextStyles::subheaderHeavy.font());
    titleLabel->setStyleSheet(QStringLiteral("color: white;"));
    titleLabel->setWordWrap(true);
    column->addWidget(titleLabel);
    auto *messageLabel = new QLabel(message, this);
    messageLabel->setObjectName(QStringLiteral("toastMessage"));
    messageLabel->setFont(TextStyles::subheaderLight.font());
    messageLabel->setStyleSheet(QStringLiteral("color: white;"));
    messageLabel->setWordWrap(true);
    column->addWidget(messageLabel);
    row->addLayout(column, 1);

    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, &CustomToast::dismiss);
    // The timer starts in the constructor, so the lifetime counts from creation.
    timer->start(lifetimeFor(title, message));
}

int CustomToast::lifetimeFor(const QString &title, const QString &message)
{
    // A second to notice it, then about 15 characters a second; an endless
    // text (a whole log) stops at half a minute.
    constexpr qsizetype msPerCharacter = 1000 / 15;
    constexpr qsizetype longestMs = 30'000;
    // msPerCharacter is 66 after integer division. A 10-character title and a 40-character message
    // give 1000 + 50 × 66 = 4300 ms. Texts of 30 characters or fewer are raised to the 3000
    // minimum, and from 440 characters on the result is 30000.
    const qsizetype readingMs = 1000 + (title.size() + message.size()) * msPerCharacter;
    return static_cast<int>(std::clamp<qsizetype>(readingMs, lifetimeMs, longestMs));
}

void CustomToast::show(ToastType type, const QString &title, const QString &message)
{
    QWidget *window = ToastLayer::defaultWindow();
    // With no visible window the toast is dropped without a trace.
    if (!window)
        return;
    ToastLayer::of(window)->add(type, title, message);
}

void CustomToast::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color(m_type));
    painter.drawRoundedRect(QRectF(rect()).adjusted(marginX, marginY, -marginX, -marginY), 16, 16);
}

void CustomToast::mousePressEvent(QMouseEvent *event)
{
    m_pressed = true;
    // Global coordinates are used because the card moves during the drag, which would shift any
    // local reference point.
    m_pressPos = event->globalPosition().toPoint();
    event->accept();
}

void CustomToast::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    // The card follows an upward drag only.
    const int dy = qMin(0, event->globalPosition().toPoint().y() - m_pressPos.y());
    // m_dragOffset holds how far the card is already shifted, so each move is measured from the
    // resting y. For example, with resting y 0, drags of -10 and then -15 move the card to -10 and
    // then to -15, not to -25.
    move(x(), y() - m_dragOffset + dy);
    m_dragOffset = dy;
}

void CustomToast::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    m_pressed = false;
    const QPoint delta = event->globalPosition().toPoint() - m_pressPos;
    // The card first returns to its resting place. It closes only after an upward drag of at least
    // 24 pixels that is more vertical than horizontal.
    move(x(), y() - m_dragOffset);
    m_dragOffset = 0;
    if (delta.y() <= -swipeDistance && qAbs(delta.y()) > qAbs(delta.x()))
        dismiss();
}

void CustomToast::dismiss()
{
    // deleteLater is used because dismiss runs inside the card's own mouse or timer handler. The
    // layer's slot, in the same thread, runs during the emit while the card is still alive.
    hide();
    emit dismissed();
    deleteLater();
}

ToastLayer::ToastLayer(QWidget *window) : QObject(window), m_window(window)
{
    setObjectName(QStringLiteral("toastLayer"));
    // As a QObject child of the window, the layer is destroyed with it, and the filter lets it see
    // the window's own events.
    window->installEventFilter(this);
}

ToastLayer *ToastLayer::of(QWidget *window)
{
    // The layer is found by object name among direct children only, so repeated calls reuse one
    // layer per window.
    if (auto *layer = window->findChild<ToastLayer *>(QStringLiteral("toastLayer"), Qt::FindDirectChildrenOnly))
        return layer;
    return new ToastLayer(window);
}

QWidget *ToastLayer::defaultWindow()
{
    if (QWidget *active = QApplication::activeWindow())
        return active;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        // Popups are skipped, so a toast lands on a real window.
        if (widget->isVisible() && widget->isWindow() && !(widget->windowFlags() & Qt::Popup))
            return widget;
    }
    return nullptr;
}

CustomToast *ToastLayer::add(ToastType type, const QString &title, const QString &message)
{
    auto *toast = new CustomToast(type, title, message, m_window);
    m_toasts.append(toast);
    // The pointer is captured only to remove it from the list; relayout then closes the gap.
    connect(toast, &CustomToast::dismissed, this, [this, toast] {
        m_toasts.removeAll(toast);
        relayout();
    });
    relayout();
    toast->show();
    // Raising puts the new card above the screens already in the window.
    toast->raise();
    return toast;
}

QList<CustomToast *> ToastLayer::toasts() const
{
    QList<CustomToast *> alive;
    // Cards already deleted leave null QPointers, which are skipped here and pruned in relayout.
    for (const QPointer<CustomToast> &toast : m_toasts) {
        if (toast)
            alive.append(toast);
    }
    return alive;
}

bool ToastLayer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Resize)
        relayout();
    // Screens added later must not cover the toasts.
    if (watched == m_window && event->type() == QEvent::ChildAdded)
        QTimer::singleShot(0, this, &ToastLayer::relayout);
    return QObject::eventFilter(watched, event);
}

void ToastLayer::relayout()
{
    // Dropping deleted cards first keeps the loop below from touching a null pointer.
    m_toasts.removeIf([](const QPointer<CustomToast> &toast) { return toast.isNull(); });
    if (!m_window)
        return;
    // Cards are at most 600 plus both side margins wide, centred. A 1000-wide window gives width
    // 632 and left 184; a narrower window gives its full width.
    const int width = qMin(m_window->width(), maxWidth + 2 * marginX);
    const int left = (m_window->width() - width) / 2;
    int top = 0;
    for (const QPointer<CustomToast> &toast : std::as_const(m_toasts)) {
        // Height comes from the layout at this width, because the title and message wrap.
        const int height = toast->layout()->hasHeightForWidth() ? toast->layout()->totalHeightForWidth(width)
                                                                : toast->sizeHint().height();
        toast->setGeometry(left, top, width, height);
        toast->raise();
        // Cards touch edge to edge, and their transparent margins form the visible gap.
        top += height;
    }
}

} // namespace kelvora
