/*
 * Draws a small pill with a check icon and a translated caption, both in one grey ink on a light
 * fill. The layout's margins give it its size, and the fixed size policy keeps it from stretching.
 * Mouse events pass through it to whatever lies beneath.
 */
#include "features/firmware/presentation/widgets/downloaded_chip.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/icon_view.h"
#include "core/presentation/widgets/kit_painting.h"
#include "core/theme/text_styles.h"

namespace kelvora {

namespace {
const QString titleKey = QStringLiteral("firmware.presentation.widgets.downloaded_chip.title");
constexpr quint32 fill = 0xFFF1F3F5;
constexpr quint32 ink = 0xFF6B7280;
} // namespace

DownloadedChip::DownloadedChip(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("downloadedChip"));
    // A press on the chip reaches the widget it sits on instead of stopping here.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 3, 10, 3);
    row->setSpacing(4);
    row->addWidget(new IconView(AppIcon::CheckCircle, 14, kit::argb(ink), this));
    m_label = new QLabel(kelvora::tr(titleKey), this);
    m_label->setFont(TextStyles::captionLight.font());
    kit::setTextColor(m_label, kit::argb(ink));
    row->addWidget(m_label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString DownloadedChip::text() const
{
    return m_label->text();
}

void DownloadedChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kit::argb(fill));
    // A radius of half the height rounds the short sides fully, so a 22-pixel-high chip gets
    // 11-pixel radii.
    painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
}

void DownloadedChip::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Only the caption is translated, so it is the only thing reset on a language change.
    if (event->type() == QEvent::LanguageChange)
        m_label->setText(kelvora::tr(titleKey));
}

} // namespace kelvora
