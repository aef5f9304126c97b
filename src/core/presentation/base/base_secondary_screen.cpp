#include "core/presentation/base/base_secondary_screen.h"

#include <QVBoxLayout>

#include "core/presentation/base/readable_column.h"
#include "core/presentation/widgets/base_heading.h"
#include "core/presentation/widgets/base_secondary_app_bar.h"

namespace kelvora {

BaseSecondaryScreen::BaseSecondaryScreen(BaseSecondaryAppBar *appBar, BaseHeading *heading, QWidget *body,
                                         QWidget *floatingActionButton, bool resizeForKeyboard, QWidget *parent)
    : BaseScreen(parent), m_appBar(appBar), m_heading(heading), m_body(body), m_fab(floatingActionButton),
      m_resizeForKeyboard(resizeForKeyboard)
{
    QVBoxLayout *column = frame(appBar, QMargins(16, 16, 16, 16), 16);
    if (heading) {
        heading->setParent(this);
        column->addWidget(heading);
    }
    body->setParent(this);
    column->addWidget(body, 1);
    if (m_fab) {
        m_fab->setParent(this);
        m_fab->raise();
    }
}

void BaseSecondaryScreen::resizeEvent(QResizeEvent *event)
{
    BaseScreen::resizeEvent(event);
    placeFab();
}

void BaseSecondaryScreen::placeFab()
{
    if (!m_fab)
        return;
    // The toolkit's usual place: the button's surface 16 from the right and
    // bottom edges; the room it keeps for its shadow may reach further.
    const QSize size = m_fab->sizeHint();
    const QMargins room = m_fab->contentsMargins();
    // At the right end of the content's column.
    const int right = width() - readableColumnSide(width());
    m_fab->setGeometry(right - 16 - size.width() + room.right(), height() - 16 - size.height() + room.bottom(),
                       size.width(), size.height());
    m_fab->raise();
}

} // namespace kelvora
