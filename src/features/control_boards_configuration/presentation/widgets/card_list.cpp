/*
 * Keeps one ActionList in a margin-free column and replaces it whole on each setItems call;
 * cards() reads the tiles of the current list, or none before the first call.
 */
#include "features/control_boards_configuration/presentation/widgets/card_list.h"

#include <QVBoxLayout>

#include "core/presentation/widgets/action_list.h"

namespace kelvora {

CardList::CardList(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
}

void CardList::setItems(const QList<ActionListItem> &items)
{
    // On the first call this deletes null, which does nothing; later calls destroy the old tiles,
    // so pointers taken from cards() before then go stale.
    delete m_list;
    m_list = new ActionList(items);
    layout()->addWidget(m_list);
}

QList<ActionListTile *> CardList::cards() const
{
    return m_list ? static_cast<ActionList *>(m_list)->tiles() : QList<ActionListTile *>{};
}

} // namespace kelvora
