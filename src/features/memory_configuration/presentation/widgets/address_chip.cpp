/*
 * Shows an address as a grey rounded chip with a pin icon that never grows past the width of its
 * full text. The constructor measures that width once and caps the chip at it. The label's own
 * width hint is ignored, so layouts can shrink the chip, and each resize cuts the stored address
 * to the label's width with an ellipsis.
 */
#include "features/memory_configuration/presentation/widgets/address_chip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "core/presentation/widgets/icon_view.h"
#include "core/presentation/widgets/kit_painting.h"
#include "core/theme/text_styles.h"

namespace kelvora {

namespace {
constexpr int iconSize = 16;
constexpr int padding = 6;
constexpr int gap = 4;
} // namespace

AddressChip::AddressChip(const QString &address, QWidget *parent) : QWidget(parent), m_address(address)
{
    setObjectName(QStringLiteral("addressChip"));
    // Mouse events pass through to the widget beneath the chip.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // A long address shrinks the chip and is elided rather than widening the row.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(padding, 2, padding + 2, 2);
    row->setSpacing(gap);
    row->addWidget(new IconView(AppIcon::LocationPin, iconSize, kit::argb(0xFF5F6B76), this), 0, Qt::AlignVCenter);
    m_text = new QLabel(address, this);
    m_text->setObjectName(QStringLiteral("addressChipText"));
    m_text->setFont(TextStyles::captionLight.font());
    kit::setTextColor(m_text, kit::argb(0xFF3C4650));
    m_text->setMinimumWidth(24);
    m_text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_text, 1);
    // Ignored drops the label's own width from the hint: give it back here.
    const int textWidth = QFontMetrics(m_text->font()).horizontalAdvance(address) + 1;
    // Left margin, icon, gap, text and right margin: a text 99 wide gives 6 + 16 + 4 + 100 + 6 + 2
    // = 134.
    m_fullWidth = padding + iconSize + gap + textWidth + padding + 2;
    setMaximumWidth(m_fullWidth);
}

QSize AddressChip::sizeHint() const
{
    // The taller of the icon and one text line, plus the 2 above and 2 below from the margins.
    return {m_fullWidth, qMax(iconSize, kit::lineHeight(m_text->font())) + 4};
}

QSize AddressChip::minimumSizeHint() const
{
    // Leaves room for at least 24 of text: 6 + 16 + 4 + 24 + 6 + 2 = 58.
    return {padding + iconSize + gap + 24 + padding + 2, sizeHint().height()};
}

void AddressChip::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Elides from the stored address, not the shown text, so a wider chip gets the full address
    // back.
    m_text->setText(QFontMetrics(m_text->font()).elidedText(m_address, Qt::ElideRight, m_text->width()));
}

void AddressChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kit::argb(0xFFF0F2F3));
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
}

} // namespace kelvora
