/*
 * Wraps a BaseHeading, centred horizontally, in a column without margins, and forwards text
 * changes and label lookups to it, so the owner can set both texts after construction, for example
 * after a language change.
 */
#include "features/control_boards_discovery/presentation/widgets/discovery_titles.h"

#include <QVBoxLayout>

#include "core/presentation/widgets/base_heading.h"

namespace kelvora {

DiscoveryTitles::DiscoveryTitles(const QString &title, const QString &subtitle, QWidget *parent)
    : QWidget(parent), m_heading(new BaseHeading(title, subtitle, nullptr, Qt::AlignHCenter, this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_heading);
}

void DiscoveryTitles::setTexts(const QString &title, const QString &subtitle)
{
    m_heading->setTitle(title);
    m_heading->setSubtitle(subtitle);
}

QLabel *DiscoveryTitles::titleLabel() const
{
    return m_heading->titleLabel();
}

QLabel *DiscoveryTitles::subtitleLabel() const
{
    return m_heading->subtitleLabel();
}

} // namespace kelvora
