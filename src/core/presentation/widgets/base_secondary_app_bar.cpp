/*
 * Builds an inner-screen bar as a row of a back button and a stretch, optionally followed by the
 * trailing element and a second stretch. Going back runs the callback given at construction, or
 * else pops the router found for the bar. refresh shows the button only when asked for and when
 * the router has an entry below. It also moves stretch weight so the trailing element sits at the
 * far end beside a visible button, or at the start when alone. It runs on each show, on each
 * router stack change once a router is found, and on setShowBack.
 */
#include "core/presentation/widgets/base_secondary_app_bar.h"

#include <QHBoxLayout>

#include "core/presentation/widgets/custom_back_button.h"
#include "core/routing/app_router.h"

namespace kelvora {

BaseSecondaryAppBar::BaseSecondaryAppBar(bool showBack, QWidget *trailing, std::function<void()> onBack,
                                         std::optional<QString> backLabel, QWidget *parent)
    : QWidget(parent), m_showBack(showBack), m_onBack(std::move(onBack)), m_trailing(trailing)
{
    setObjectName(QStringLiteral("secondaryAppBar"));
    setFixedHeight(preferredHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(0);
    m_back = new CustomBackButton(std::move(backLabel), this);
    // Hidden until refresh learns whether the router can go back.
    m_back->hide();
    row->addWidget(m_back, 0, Qt::AlignVCenter);
    row->addStretch();
    if (trailing) {
        trailing->setParent(this);
        row->addWidget(trailing, 0, Qt::AlignVCenter);
        // Alone in the bar, the trailing element stands at the start.
        row->addStretch();
    }
    connect(m_back, &QAbstractButton::clicked, this, &BaseSecondaryAppBar::goBack);
}

void BaseSecondaryAppBar::goBack()
{
    // A given callback replaces the router pop entirely.
    if (m_onBack) {
        m_onBack();
        return;
    }
    if (AppRouter *router = AppRouter::of(this))
        router->pop();
}

bool BaseSecondaryAppBar::canGoBack() const
{
    // Inside a sheet, going back closes the sheet.
    AppRouter *router = AppRouter::of(this);
    return router && router->hasEntryBelow(this);
}

bool BaseSecondaryAppBar::isBackShown() const
{
    return m_showBack && canGoBack();
}

void BaseSecondaryAppBar::setShowBack(bool showBack)
{
    // An unchanged value skips the refresh.
    if (showBack == m_showBack)
        return;
    m_showBack = showBack;
    refresh();
}

void BaseSecondaryAppBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_router) {
        m_router = AppRouter::of(this);
        if (m_router)
            connect(m_router, &AppRouter::stackChanged, this, &BaseSecondaryAppBar::refresh);
    }
    refresh();
}

void BaseSecondaryAppBar::refresh()
{
    const bool shown = isBackShown();
    m_back->setVisible(shown);
    if (m_trailing) {
        // With both present they go to the two ends; alone, the trailing element starts the row.
        auto *row = static_cast<QHBoxLayout *>(layout());
        // Layout items are 0 the button, 1 the first stretch, 2 the trailing element and 3 the
        // last stretch. With the button shown, item 1 takes the free space and pushes the trailing
        // element right. With it hidden, the last item takes the space, so the trailing element
        // starts the row.
        row->setStretch(1, shown ? 1 : 0);
        row->setStretch(row->count() - 1, shown ? 0 : 1);
    }
}

} // namespace kelvora
