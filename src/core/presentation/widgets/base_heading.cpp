/*
 * Builds a screen heading as a column of labels: a wrapping title, an optional grey subtitle and
 * an optional breadcrumb, which the heading takes as its child. setTitle always updates the title,
 * but setSubtitle changes text only when a subtitle was given at construction.
 */
#include "core/presentation/widgets/base_heading.h"

#include <QLabel>
#include <QVBoxLayout>

#include "core/presentation/widgets/breadcrumb.h"
#include "core/presentation/widgets/kit_painting.h"
#include "core/theme/text_styles.h"

namespace kelvora {

BaseHeading::BaseHeading(const QString &title, std::optional<QString> subtitle, Breadcrumb *breadcrumb,
                         Qt::Alignment textAlign, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("heading"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("headingTitle"));
    m_title->setFont(TextStyles::headlineHeavy.font());
    m_title->setWordWrap(true);
    // The caller's horizontal alignment applies to every wrapped line, with vertical centring
    // added.
    m_title->setAlignment(textAlign | Qt::AlignVCenter);
    column->addWidget(m_title);
    if (subtitle) {
        m_subtitle = new QLabel(*subtitle, this);
        m_subtitle->setObjectName(QStringLiteral("headingSubtitle"));
        m_subtitle->setFont(TextStyles::subheaderLight.font());
        kit::setTextColor(m_subtitle, kit::argb(0xFF91979D));
        m_subtitle->setWordWrap(true);
        m_subtitle->setAlignment(textAlign | Qt::AlignVCenter);
        column->addWidget(m_subtitle);
    }
    if (breadcrumb) {
        // Reparented so that the breadcrumb is deleted together with the heading.
        breadcrumb->setParent(this);
        column->addWidget(breadcrumb);
    }
}

void BaseHeading::setTitle(const QString &title)
{
    m_title->setText(title);
}

void BaseHeading::setSubtitle(const QString &subtitle)
{
    // Without a subtitle at construction there is no label, so the call does nothing.
    if (m_subtitle)
        m_subtitle->setText(subtitle);
}

} // namespace kelvora
