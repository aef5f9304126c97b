/*
 * Builds a rounded pale-yellow box with a warning icon on the left and, beside it, a word-wrapped
 * title above body text. The type is only stored and returned by type(). The icon, colours and
 * painting shown here are the same for every type.
 */
#include "core/presentation/widgets/custom_alert.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "core/presentation/widgets/icon_view.h"
#include "core/presentation/widgets/kit_painting.h"
#include "core/theme/text_styles.h"

namespace kelvora {

CustomAlert::CustomAlert(const QString &title, const QString &text, CustomAlertType type, QWidget *parent)
    : QWidget(parent), m_type(type)
{
    setObjectName(QStringLiteral("customAlert"));
    // The shadow falls outside the box, so the box lines up with its neighbours.
    Shadows::elevation1.applyTo(this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(10);
    auto *iconBox = new QWidget(this);
    auto *iconLayout = new QHBoxLayout(iconBox);
    // 10 around the 24 icon makes a 44-square slot, which the row centres vertically.
    iconLayout->setContentsMargins(10, 10, 10, 10);
    iconLayout->addWidget(new IconView(AppIcon::Warning, 24, kit::argb(0xFFB68C15), iconBox));
    row->addWidget(iconBox, 0, Qt::AlignVCenter);

    auto *column = new QVBoxLayout;
    column->setSpacing(6);
    auto *titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("alertTitle"));
    titleLabel->setFont(TextStyles::bodyHeavy.font());
    // The title uses the same dark yellow as the icon.
    titleLabel->setStyleSheet(QStringLiteral("color: #B68C15;"));
    // Word wrap lets a long title add lines, and the box grows taller instead of wider.
    titleLabel->setWordWrap(true);
    column->addWidget(titleLabel);
    auto *textLabel = new QLabel(text, this);
    textLabel->setObjectName(QStringLiteral("alertText"));
    textLabel->setFont(TextStyles::bodyLight.font());
    textLabel->setWordWrap(true);
    column->addWidget(textLabel);
    // Stretch 1 gives the text column all the width the icon slot leaves.
    row->addLayout(column, 1);
}

void CustomAlert::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The whole widget is the box, with the same 16 rounding the cards use.
    const QRectF box = QRectF(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(kit::argb(0xFFFCEEC6));
    painter.drawRoundedRect(box, 16, 16);
}

} // namespace kelvora
