/*
 * Draws a memory type as a rounded grey chip with a small ring glyph on the left and two stacked
 * labels: the size in black over the type in grey. The chip and the glyph both let mouse events
 * pass through, so a tap reaches whatever holds the chip. The chip's own paintEvent draws only the
 * background, and the layout places the glyph and labels over it.
 */
#include "features/memory_configuration/presentation/widgets/memory_type_chip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "core/presentation/widgets/kit_painting.h"
#include "core/theme/text_styles.h"

namespace kelvora {

namespace {

// A ring three quarters full: how much of a memory is in use.
class DataUsageGlyph final : public QWidget {
public:
    explicit DataUsageGlyph(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(20, 20);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Insetting 3 pixels on each side leaves a 14 by 14 ring inside the fixed 20 by 20 box, so
        // the 2.5-pixel pen stays inside the widget.
        const QRectF ring = QRectF(rect()).adjusted(3, 3, -3, -3);
        // With flat caps the arc ends are square, so the gaps come out exactly as the angles give
        // them. The grey arc runs clockwise 300 degrees from 60 and ends at 120, leaving the top
        // 60 degrees open.
        QPen pen(kit::argb(0xFF5F6B76), 2.5);
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        // Qt counts sixteenths of a degree, anticlockwise from three o'clock.
        painter.drawArc(ring, 60 * 16, -300 * 16);
        // The red arc spans 80 to 100 degrees, centred in the 60 to 120 gap, so 10 degrees of
        // space stay on each side.
        pen.setColor(kit::argb(0xFFDD052B));
        painter.setPen(pen);
        painter.drawArc(ring, 80 * 16, 20 * 16);
    }
};

// Shared factory for both text lines; the object name lets each label be found by name.
QLabel *chipText(const QString &text, const QFont &font, const QColor &color, const QString &name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFont(font);
    kit::setTextColor(label, color);
    return label;
}

} // namespace

MemoryTypeChip::MemoryTypeChip(const QString &size, const QString &type, QWidget *parent)
    : QWidget(parent), m_size(size), m_type(type)
{
    setObjectName(QStringLiteral("memoryTypeChip"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 2, 8, 2);
    row->setSpacing(4);
    row->addWidget(new DataUsageGlyph(this), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(
        chipText(size, TextStyles::captionHeavy.font(), Qt::black, QStringLiteral("memoryTypeSize"), this));
    texts->addWidget(
        chipText(type, TextStyles::smallLight.font(), kit::argb(0xFF3C4650), QStringLiteral("memoryTypeType"), this));
    row->addLayout(texts);
}

void MemoryTypeChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kit::argb(0xFFF0F2F3));
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
}

} // namespace kelvora
