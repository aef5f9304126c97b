#pragma once

#include <QList>
#include <QWidget>

#include "core/presentation/widgets/action_list_tile.h"

namespace kelvora {

// A column of tappable cards with a chevron, built again by `setItems`
// whenever the values behind them may have changed.
class CardList : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CardList)
public:
    explicit CardList(QWidget *parent = nullptr);

    void setItems(const QList<ActionListItem> &items);
    QList<ActionListTile *> cards() const;

private:
    QWidget *m_list = nullptr;
};

} // namespace kelvora
