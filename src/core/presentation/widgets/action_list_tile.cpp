/*
 * Draws one list row as a button, with leading content, a title, an optional subtitle and bottom
 * widget, and a trailing widget that is a chevron by default. The row paints its own white rounded
 * shape from its TileCorners. A press paints a shade over it, and focus paints a ring. A tap
 * reaches item.onTap only while the item is enabled.
 */
#include "core/presentation/widgets/action_list_tile.h"

#include <QFocusEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "core/presentation/widgets/icon_view.h"
#include "core/presentation/widgets/kit_painting.h"
#include "core/theme/text_styles.h"

namespace kelvora {

namespace {

// Traces the outline clockwise, with one quarter arc per corner; a radius of 0 gives an empty arc
// and so a square corner. A top-right radius of 16 draws its arc in the 32 by 32 square in that
// corner, from 90 degrees to 0.
QPainterPath roundedPath(const QRectF &r, TileCorners c)
{
    QPainterPath path;
    path.moveTo(r.left() + c.topLeft, r.top());
    path.lineTo(r.right() - c.topRight, r.top());
    path.arcTo(QRectF(r.right() - 2 * c.topRight, r.top(), 2 * c.topRight, 2 * c.topRight), 90, -90);
    path.lineTo(r.right(), r.bottom() - c.bottomRight);
    path.arcTo(
        QRectF(r.right() - 2 * c.bottomRight, r.bottom() - 2 * c.bottomRight, 2 * c.bottomRight, 2 * c.bottomRight), 0,
        -90);
    path.lineTo(r.left() + c.bottomLeft, r.bottom());
    path.arcTo(QRectF(r.left(), r.bottom() - 2 * c.bottomLeft, 2 * c.bottomLeft, 2 * c.bottomLeft), 270, -90);
    path.lineTo(r.left(), r.top() + c.topLeft);
    path.arcTo(QRectF(r.left(), r.top(), 2 * c.topLeft, 2 * c.topLeft), 180, -90);
    path.closeSubpath();
    return path;
}

QLabel *textLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(font);
    label->setWordWrap(true);
    kit::setTextColor(label, color);
    // The text lets mouse events through, so a press on it still presses the tile.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

ActionListTile::ActionListTile(const ActionListItem &item, TileCorners corners, QWidget *parent)
    : QAbstractButton(parent), m_corners(corners), m_enabled(item.enabled), m_tappable(bool(item.onTap)),
      m_choice(item.choice)
{
    if (!item.objectName.isEmpty())
        setObjectName(item.objectName);
    setFocusPolicy(m_enabled && m_tappable ? Qt::StrongFocus : Qt::NoFocus);
    if (m_enabled && m_tappable)
        setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(8);
    auto *start = new QHBoxLayout;
    start->setSpacing(0);
    bool hasLeading = false;
    if (item.icon) {
        start->addWidget(new IconView(*item.icon, 24, item.iconColor.isValid() ? item.iconColor : Qt::black, this));
        hasLeading = true;
    }
    // The picture goes before the leading widget; a factory that returns null adds nothing.
    for (const WidgetFactory &factory : {item.picture, item.leading}) {
        if (!factory)
            continue;
        if (QWidget *element = factory(this)) {
            start->addWidget(element);
            hasLeading = true;
        }
    }
    // The 16 of spacing is added only when there is leading content; otherwise the texts start at
    // the margin.
    if (hasLeading)
        start->addSpacing(16);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    QLabel *title =
        textLabel(item.title, item.titleStyle.value_or(TextStyles::bodyLight.font()), item.titleColor, this);
    title->setObjectName(QStringLiteral("tileTitle"));
    m_title = title;
    texts->addWidget(title);
    if (item.subtitle) {
        QLabel *subtitle = textLabel(*item.subtitle, TextStyles::bodyLight.font(), Qt::black, this);
        subtitle->setObjectName(QStringLiteral("tileSubtitle"));
        texts->addWidget(subtitle);
    }
    if (item.bottom) {
        if (QWidget *bottom = item.bottom(this))
            texts->addWidget(bottom);
    }
    start->addLayout(texts, 1);
    row->addLayout(start, 1);

    QWidget *trailing = nullptr;
    // Three cases: trailing unset gives the chevron, an empty factory gives no trailing widget,
    // and a factory gives whatever it returns, which may be null.
    if (!item.trailing)
        trailing = new IconView(AppIcon::ChevronRight, 24, kit::argb(0xFFDD052B), this);
    else if (*item.trailing)
        trailing = (*item.trailing)(this);
    if (trailing) {
        // An unnamed trailing widget is named tileTrailing; a name the factory gave, such as a
        // radio's, is kept.
        trailing->setObjectName(trailing->objectName().isEmpty() ? QStringLiteral("tileTrailing")
                                                                 : trailing->objectName());
        row->addWidget(trailing, 0, Qt::AlignVCenter);
        // A choice row is one Tab stop: Space on the row works its control.
        if (m_choice && m_enabled && m_tappable) {
            trailing->setFocusPolicy(Qt::NoFocus);
            // The trailing widget's children lose focus too, so a composite control adds no Tab
            // stops of its own.
            for (QWidget *inner : trailing->findChildren<QWidget *>())
                inner->setFocusPolicy(Qt::NoFocus);
        }
    }

    // A disabled row is drawn at half opacity but stays an enabled widget; hitButton, the focus
    // policy and the click handler keep it inert.
    if (!m_enabled) {
        auto *effect = new QGraphicsOpacityEffect(this);
        effect->setOpacity(0.5);
        setGraphicsEffect(effect);
    }
    // A direct click(), such as the one keyPressEvent makes for Return, bypasses hitButton, so the
    // enabled flag is checked here as well.
    connect(this, &QAbstractButton::clicked, this, [this, onTap = item.onTap] {
        if (m_enabled && onTap)
            onTap();
    });
}

int ActionListTile::titleLeft() const
{
    // The title's left edge in tile coordinates once laid out; with no leading content this is the
    // 16 margin.
    return m_title ? m_title->mapTo(this, QPoint(0, 0)).x() : 0;
}

void ActionListTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = roundedPath(QRectF(rect()), m_corners);
    painter.fillPath(shape, Qt::white);
    if (isDown() && m_enabled && m_tappable)
        painter.fillPath(shape, kit::argb(0xFFE0E4E8));
    if (hasFocus() && m_focusRing) {
        painter.setClipPath(shape);
        kit::paintFocusRing(painter, QRectF(rect()), 0);
    }
}

void ActionListTile::keyPressEvent(QKeyEvent *event)
{
    // Return and Enter click a plain row; on a choice row they are ignored, so the event goes on
    // to the parent.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (m_choice) {
            event->ignore();
            return;
        }
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

// Presses count only inside an enabled, tappable row; otherwise the button never goes down, so
// there is no shade and no click.
bool ActionListTile::hitButton(const QPoint &pos) const
{
    return m_enabled && m_tappable && rect().contains(pos);
}

void ActionListTile::focusInEvent(QFocusEvent *event)
{
    m_focusRing = kit::showsFocusRing(event->reason());
    QAbstractButton::focusInEvent(event);
}

} // namespace kelvora
