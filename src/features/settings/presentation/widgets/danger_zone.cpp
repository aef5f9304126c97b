/*
 * Lays out a warning row, an explanation, the action button and a centred note in one column, and
 * paints a rounded, bordered background behind them. All four texts start empty and are set
 * together through setTexts. The labels wrap, so longer texts make the box taller rather than
 * wider.
 */
#include "features/settings/presentation/widgets/danger_zone.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "core/presentation/widgets/custom_primary_button.h"
#include "core/presentation/widgets/icon_view.h"
#include "core/presentation/widgets/kit_painting.h"
#include "core/theme/text_styles.h"

namespace kelvora {

namespace {

constexpr quint32 fill = 0xFFFDECEE;
constexpr quint32 border = 0xFFDD052B;
constexpr quint32 darkRed = 0xFF9B0320;
constexpr quint32 grey = 0xFF91979D;

// Makes a word-wrapping label with the style's font and colour; setTexts fills in its text later.
QLabel *wrapped(const TextStyle &style, quint32 color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setWordWrap(true);
    label->setFont(style.font());
    kit::setTextColor(label, kit::argb(color));
    return label;
}

} // namespace

DangerZone::DangerZone(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dangerZone"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    // Top-aligned, so the icon stays beside the first line when the title wraps.
    titleRow->addWidget(new IconView(AppIcon::Warning, 24, kit::argb(border), this), 0, Qt::AlignTop);
    m_title = wrapped(TextStyles::subheaderHeavy, darkRed, this);
    m_title->setObjectName(QStringLiteral("dangerZoneTitle"));
    titleRow->addWidget(m_title, 1);
    column->addLayout(titleRow);

    m_subtitle = wrapped(TextStyles::bodyLight, grey, this);
    m_subtitle->setObjectName(QStringLiteral("dangerZoneSubtitle"));
    column->addWidget(m_subtitle);
    // Added to the spacing of 8, this leaves 16 above the button.
    column->addSpacing(8);

    // Starts without a label; setTexts sets it.
    m_button = new CustomPrimaryButton(QString(), this);
    m_button->setObjectName(QStringLiteral("dangerZoneButton"));
    column->addWidget(m_button);

    m_helper = wrapped(TextStyles::captionLight, grey, this);
    m_helper->setObjectName(QStringLiteral("dangerZoneHelper"));
    m_helper->setAlignment(Qt::AlignCenter);
    column->addWidget(m_helper);
}

void DangerZone::setTexts(const QString &title, const QString &subtitle, const QString &button, const QString &helper)
{
    m_title->setText(title);
    m_subtitle->setText(subtitle);
    m_button->setLabel(button);
    m_helper->setText(helper);
}

void DangerZone::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kit::argb(border), 1));
    painter.setBrush(kit::argb(fill));
    // The half-pixel inset keeps the 1-pixel border inside the widget, so its edges are not
    // clipped. The radius of 16 matches the content margins.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

} // namespace kelvora
