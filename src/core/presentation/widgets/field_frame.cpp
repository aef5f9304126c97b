/*
 * Paints the outlined input box around an editor widget that the caller hands in, plus an optional
 * leading icon and an optional trailing widget. A horizontal layout keeps the editor first with
 * stretch and the trailing widget after it. The margins leave room for the icon and for a label
 * band above the outline. setHasContent, setError and the editor's focus and enable events,
 * watched through an event filter, all trigger a repaint. The repaint picks the outline colour and
 * decides whether the label floats on the outline or sits inside as a placeholder.
 */
#include "core/presentation/widgets/field_frame.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "core/presentation/widgets/kit_painting.h"
#include "core/theme/text_styles.h"

namespace kelvora {

namespace {
constexpr int frameHeight = 56;
// Room above the outline for the floating label.
constexpr int labelRoom = 8;
constexpr int sidePadding = 16;
// 52 px: a 12 px inset, a 24 px icon and a 16 px gap before the editor.
constexpr int iconSlot = 12 + 24 + 16;
} // namespace

FieldFrame::FieldFrame(QWidget *parent) : QWidget(parent)
{
    // 64 px in all: the 56 px box under an 8 px band where the floating label's upper half sits.
    setFixedHeight(frameHeight + labelRoom);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(sidePadding, labelRoom, sidePadding, 0);
    layout->setSpacing(8);
}

void FieldFrame::setEditor(QWidget *editor)
{
    m_editor = editor;
    editor->installEventFilter(this);
    auto *layout = static_cast<QHBoxLayout *>(this->layout());
    // Inserted at index 0 with stretch 1, so the editor stays ahead of any trailing widget and
    // takes the free width.
    layout->insertWidget(0, editor, 1);
    // Focusing the frame focuses the editor; the event filter repaints when the editor gains or
    // loses focus or is enabled or disabled.
    setFocusProxy(editor);
}

void FieldFrame::setLeadingIcon(std::optional<AppIcon> icon)
{
    m_leading = icon;
    // The right margin narrows to 12 while a trailing widget is present; the left margin grows to
    // iconSlot while an icon is set.
    layout()->setContentsMargins(icon ? iconSlot : sidePadding, labelRoom, m_trailing ? 12 : sidePadding, 0);
    update();
}

void FieldFrame::setTrailing(QWidget *trailing)
{
    // A replaced trailing widget is deleted later, so the frame does not keep two of them.
    if (m_trailing)
        m_trailing->deleteLater();
    m_trailing = trailing;
    if (trailing)
        static_cast<QHBoxLayout *>(layout())->addWidget(trailing);
    layout()->setContentsMargins(m_leading ? iconSlot : sidePadding, labelRoom, trailing ? 12 : sidePadding, 0);
}

void FieldFrame::setLabel(const QString &label)
{
    m_label = label;
    update();
}

void FieldFrame::setHasContent(bool hasContent)
{
    m_hasContent = hasContent;
    update();
}

void FieldFrame::setError(bool error)
{
    m_error = error;
    update();
}

bool FieldFrame::isFloating() const
{
    return m_hasContent || (m_editor && m_editor->hasFocus());
}

QColor FieldFrame::outlineColor() const
{
    if (m_error)
        return kit::argb(0xFFF03738);
    if (isEnabled() && m_editor && m_editor->hasFocus())
        return kit::argb(0xFFDD052B);
    return kit::argb(0xFFE0E4E8);
}

void FieldFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1 px outline on pixel centres; the box starts below the label
    // band.
    const QRectF box = QRectF(rect()).adjusted(0.5, labelRoom + 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(box, 16, 16);
    // A field that takes no input looks it: greyed surface and label.
    const bool enabled = isEnabled() && (!m_editor || m_editor->isEnabled());
    painter.fillPath(outline, enabled ? QColor(Qt::white) : kit::argb(0xFFF1F3F5));

    QRectF labelBox;
    QFont labelFont = TextStyles::subheaderLight.font();
    if (!m_label.isEmpty() && isFloating()) {
        labelFont.setPixelSize(12);
        const QFontMetricsF metrics(labelFont);
        // The label box is centred on the outline's top edge at y = labelRoom and padded 4 px on
        // each side.
        labelBox = QRectF(sidePadding - 4, labelRoom - metrics.height() / 2, metrics.horizontalAdvance(m_label) + 8,
                          metrics.height());
    }
    painter.save();
    if (!labelBox.isNull()) {
        // The floating label cuts a notch into the outline.
        QPainterPath clip;
        clip.addRect(QRectF(rect()).adjusted(-2, -2, 2, 2));
        QPainterPath notch;
        notch.addRect(labelBox);
        // Everything except the notch stays drawable, so the outline breaks behind the label.
        painter.setClipPath(clip.subtracted(notch));
    }
    painter.setPen(QPen(outlineColor(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
    painter.restore();

    if (m_leading) {
        // The icon's top is 8 + (56 - 24) / 2 = 24, which centres it in the box.
        paintIcon(painter, QRectF(12, labelRoom + (frameHeight - 24) / 2.0, 24, 24), *m_leading, kit::argb(0xFF91979D));
    }
    if (m_label.isEmpty())
        return;
    painter.setFont(labelFont);
    painter.setPen(m_error ? kit::argb(0xFFF03738) : enabled ? kit::argb(0xFF91979D) : kit::argb(0xFFC2C9D1));
    if (!labelBox.isNull()) {
        painter.drawText(labelBox, Qt::AlignCenter, m_label);
    } else {
        // An unfloated label fills the box height as a placeholder, starting where the editor's
        // text starts.
        const int left = m_leading ? iconSlot : sidePadding;
        painter.drawText(QRectF(left, labelRoom, width() - left - sidePadding, frameHeight),
                         Qt::AlignVCenter | Qt::AlignLeft, m_label);
    }
}

bool FieldFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_editor && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut ||
                                event->type() == QEvent::EnabledChange))
        update();
    return QWidget::eventFilter(watched, event);
}

void FieldFrame::mousePressEvent(QMouseEvent *event)
{
    // A press anywhere in the frame, padding included, focuses an enabled editor.
    if (m_editor && m_editor->isEnabled())
        m_editor->setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

} // namespace kelvora
