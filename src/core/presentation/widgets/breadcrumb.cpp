/*
 * Lays out the parts as labels, with a 16 chevron between each pair, in a row widget shown inside
 * a scroll area whose scroll bars are both off. The row keeps its natural size and the area's
 * height is fixed to it. The width hint is the row's width, capped at 400. On the first show only,
 * a zero-delay timer scrolls to the right end so the last part is visible.
 */
#include "core/presentation/widgets/breadcrumb.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>

#include "core/presentation/widgets/icon_view.h"
#include "core/presentation/widgets/kit_painting.h"
#include "core/theme/text_styles.h"

namespace kelvora {

Breadcrumb::Breadcrumb(const QStringList &items, QWidget *parent) : QScrollArea(parent), m_items(items)
{
    setObjectName(QStringLiteral("breadcrumb"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Not resizable: the row keeps its natural width, which lets it scroll sideways when it is
    // wider than the area.
    setWidgetResizable(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);

    auto *row = new QWidget;
    row->setAutoFillBackground(false);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < items.size(); ++i) {
        // The last part gets the heavier style and no chevron after it; for example, three items
        // give three labels and two chevrons, and an empty list gives an empty row.
        const bool last = i == items.size() - 1;
        auto *part = new QLabel(items[i], row);
        part->setObjectName(QStringLiteral("breadcrumbPart%1").arg(i));
        part->setFont(last ? TextStyles::subheaderHeavy.font() : TextStyles::subheaderLight.font());
        part->setStyleSheet(QStringLiteral("color: #91979D;"));
        layout->addWidget(part);
        if (!last) {
            auto *chevron = new IconView(AppIcon::ChevronRight, 16, kit::argb(0xFF91979D), row);
            chevron->setObjectName(QStringLiteral("breadcrumbChevron"));
            layout->addWidget(chevron);
        }
    }
    row->adjustSize();
    setWidget(row);
    setFixedHeight(row->sizeHint().height());
}

QSize Breadcrumb::sizeHint() const
{
    return widget() ? QSize(qMin(widget()->sizeHint().width(), 400), widget()->sizeHint().height())
                    : QScrollArea::sizeHint();
}

void Breadcrumb::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    // m_jumped keeps later shows from moving a scroll position the user may have changed.
    if (m_jumped)
        return;
    m_jumped = true;
    // After the first frame, so that the sizes are known.
    QTimer::singleShot(0, this, [this] { horizontalScrollBar()->setValue(horizontalScrollBar()->maximum()); });
}

} // namespace kelvora
