/*
 * Lays out the card list screen as a margin-free column holding a scroll column with the CardList,
 * whose items come from the subclass's items(). The list is filled on first show and refilled each
 * time the flow's document emits changed.
 */
#include "features/control_boards_configuration/presentation/screens/board_card_list_screen.h"

#include <QVBoxLayout>

#include "core/presentation/widgets/base_heading.h"
#include "core/presentation/widgets/base_secondary_app_bar.h"
#include "features/control_boards_configuration/presentation/widgets/card_list.h"
#include "features/control_boards_configuration/presentation/widgets/scroll_column.h"
#include "features/control_boards_configuration/utils/board_configuration_document.h"

namespace kelvora {

BoardCardListScreen::BoardCardListScreen(const QString &title, std::shared_ptr<BoardConfigurationFlow> flow,
                                         QWidget *parent)
    : BaseSecondaryScreen(new BaseSecondaryAppBar(true), new BaseHeading(title), new QWidget, nullptr, true, parent),
      m_flow(std::move(flow)), m_list(new CardList)
{
    auto *column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new ScrollColumn;
    scroll->addContent(m_list);
    column->addWidget(scroll);
    // Made with this as context, so the connection ends when the screen is destroyed.
    connect(m_flow->document().get(), &BoardConfigurationDocument::changed, this, &BoardCardListScreen::render);
}

void BoardCardListScreen::showEvent(QShowEvent *event)
{
    BaseSecondaryScreen::showEvent(event);
    // The cards come from the subclass, which is not there yet while this
    // constructor runs.
    if (!m_rendered)
        render();
}

void BoardCardListScreen::render()
{
    // Marks the list as drawn so later shows do not rebuild it; changes after that arrive through
    // the changed signal.
    m_rendered = true;
    m_list->setItems(items());
}

} // namespace kelvora
