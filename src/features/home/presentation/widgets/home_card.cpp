/*
 * Draws the home screen's tappable cards. Each card is a white rounded panel with a shadow, a pink
 * round badge holding a painted globe or Bluetooth rune, and a bold title over a grey wrapping
 * subtitle. Hover and press darken the panel with a translucent overlay. A left click that starts
 * and ends on the card, or Return, Enter or Space while it has focus, calls the stored tap
 * callback. Press, hover and focus-ring flags are kept on the card and read back in paintEvent, so
 * each handler that changes one calls update().
 */
#include "features/home/presentation/widgets/home_card.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "core/presentation/widgets/kit_painting.h"
#include "core/theme/app_theme.h"
#include "core/theme/shadows.h"
#include "core/theme/text_styles.h"

namespace kelvora {

namespace {
constexpr int radius = 16;
constexpr int badgeSize = 64;
constexpr int iconSize = 42;
const QColor pink(0xFF, 0xE4, 0xE8);
const QColor grey(0x6B, 0x72, 0x80);

// Every measure scales with the box width. With the 42-pixel icon box, the pen is about 2.9 wide
// and the ring is inset 3.36 on each side, leaving a 35.28-wide circle.
void paintGlobe(QPainter &painter, const QRectF &box, const QColor &color)
{
    const qreal w = box.width();
    painter.setPen(QPen(color, w * 0.07));
    painter.setBrush(Qt::NoBrush);
    const QRectF ring = box.adjusted(w * 0.08, w * 0.08, -w * 0.08, -w * 0.08);
    painter.drawEllipse(ring);
    // A narrow ellipse, 44% of the ring's width and centred, draws the meridian curves.
    painter.drawEllipse(
        QRectF(ring.center().x() - ring.width() * 0.22, ring.top(), ring.width() * 0.44, ring.height()));
    painter.drawLine(QPointF(ring.left(), ring.center().y()), QPointF(ring.right(), ring.center().y()));
    painter.drawLine(QPointF(ring.center().x(), ring.top()), QPointF(ring.center().x(), ring.bottom()));
    // Two latitude chords sit a quarter of the ring's height from the top and from the bottom.
    // They are pulled in by 7% of the width at each end so they stay inside the circle.
    const qreal chord = ring.height() * 0.25;
    painter.drawLine(QPointF(ring.left() + ring.width() * 0.07, ring.top() + chord),
                     QPointF(ring.right() - ring.width() * 0.07, ring.top() + chord));
    painter.drawLine(QPointF(ring.left() + ring.width() * 0.07, ring.bottom() - chord),
                     QPointF(ring.right() - ring.width() * 0.07, ring.bottom() - chord));
}

// One open path zig-zags from the upper left through the lower right to the bottom, up the centre
// stem, then through the upper right to the lower left. Round caps and joins soften its corners.
void paintBluetooth(QPainter &painter, const QRectF &box, const QColor &color)
{
    const qreal w = box.width();
    const qreal x = box.center().x();
    const qreal top = box.top() + w * 0.08;
    const qreal bottom = box.bottom() - w * 0.08;
    const qreal h = bottom - top;
    QPainterPath rune;
    rune.moveTo(x - w * 0.22, top + h * 0.28);
    rune.lineTo(x + w * 0.2, top + h * 0.7);
    rune.lineTo(x, bottom);
    rune.lineTo(x, top);
    rune.lineTo(x + w * 0.2, top + h * 0.3);
    rune.lineTo(x - w * 0.22, top + h * 0.72);
    painter.setPen(QPen(color, w * 0.08, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(rune);
}

// Only paints: it has no state besides the icon kind.
class Badge final : public QWidget {
public:
    Badge(HomeCard::Icon icon, QWidget *parent) : QWidget(parent), m_icon(icon)
    {
        setFixedSize(badgeSize, badgeSize);
        // Clicks pass through the badge to the card underneath, so the card's press and release
        // handlers see them.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(pink);
        painter.drawEllipse(rect());
        // Centres the icon box. For example, (64 - 42) / 2 puts it 11 pixels in on each side.
        const QRectF box((width() - iconSize) / 2.0, (height() - iconSize) / 2.0, iconSize, iconSize);
        const QColor red = AppTheme::light().primary;
        if (m_icon == HomeCard::Icon::globe)
            paintGlobe(painter, box, red);
        else
            paintBluetooth(painter, box, red);
    }

private:
    HomeCard::Icon m_icon;
};
} // namespace

HomeCard::HomeCard(const QString &title, const QString &subtitle, Icon icon, std::function<void()> onTap,
                   QWidget *parent)
    : QWidget(parent), m_icon(icon), m_onTap(std::move(onTap)), m_title(new QLabel(title, this)),
      m_subtitle(new QLabel(subtitle, this))
{
    // Strong focus lets both Tab and a click give the card focus, which keyPressEvent needs.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint on mouse enter and leave, so the hover overlay appears and clears.
    setAttribute(Qt::WA_Hover);
    Shadows::elevation2.applyTo(this);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(16);
    row->addWidget(new Badge(icon, this), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    m_title->setObjectName(QStringLiteral("homeCardTitle"));
    m_title->setFont(TextStyles::subheaderHeavy.font());
    m_title->setWordWrap(true);
    m_subtitle->setObjectName(QStringLiteral("homeCardSubtitle"));
    m_subtitle->setFont(TextStyles::bodyLight.font());
    m_subtitle->setWordWrap(true);
    QPalette palette = m_subtitle->palette();
    palette.setColor(QPalette::WindowText, grey);
    m_subtitle->setPalette(palette);
    // Like the badge, the labels let clicks through so the whole card area counts as one tap
    // target.
    for (QLabel *label : {m_title, m_subtitle})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    // A stretch of 1 gives the texts all the width left after the fixed 64-pixel badge.
    row->addLayout(texts, 1);
}

void HomeCard::setTexts(const QString &title, const QString &subtitle)
{
    m_title->setText(title);
    m_subtitle->setText(subtitle);
}

QString HomeCard::title() const
{
    return m_title->text();
}

QString HomeCard::subtitle() const
{
    return m_subtitle->text();
}

void HomeCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the 1.5-pixel focus stroke inside the widget's bounds.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Always opaque: the shadow is cast from what is painted here, and a see-through card
    // would cast it on its own texts.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(card, radius, radius);
    // Press takes precedence over hover: the overlay alpha is 26 while pressed and 10 while only
    // hovered.
    if (m_pressed || m_hovered) {
        painter.setBrush(QColor(0, 0, 0, m_pressed ? 26 : 10));
        painter.drawRoundedRect(card, radius, radius);
    }
    // The ring needs both live focus and the reason it was gained. m_focusRing is not cleared on
    // focus out, so hasFocus() is what hides the ring after focus leaves.
    if (hasFocus() && m_focusRing) {
        painter.setPen(QPen(AppTheme::light().primary, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(card, radius, radius);
    }
}

void HomeCard::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        update();
    }
    QWidget::mousePressEvent(event);
}

void HomeCard::mouseReleaseEvent(QMouseEvent *event)
{
    // A tap needs a left-button press recorded on this card and a left-button release inside its
    // rect. Dragging off the card before releasing cancels it.
    const bool tapped = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    // The press is cleared on every release, tapped or not, so the pressed overlay never sticks.
    m_pressed = false;
    update();
    if (tapped && m_onTap)
        m_onTap();
}

void HomeCard::keyPressEvent(QKeyEvent *event)
{
    // These keys are consumed only when a callback is set. Otherwise they reach QWidget, like any
    // other key.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) && m_onTap) {
        m_onTap();
        return;
    }
    QWidget::keyPressEvent(event);
}

void HomeCard::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void HomeCard::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

void HomeCard::focusInEvent(QFocusEvent *event)
{
    // kit::showsFocusRing decides from the focus reason whether the ring is drawn.
    m_focusRing = kit::showsFocusRing(event->reason());
    QWidget::focusInEvent(event);
}

} // namespace kelvora
