#pragma once

#include <functional>

#include <QWidget>

#include "core/presentation/widgets/action_list_tile.h"

namespace kelvora {

// One remote in a row: its picture (or a given leading element), its title,
// and at the end the "virtual" label, a chevron when the row can be opened,
// or nothing.
class RemoteCard final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RemoteCard)
public:
    RemoteCard(const QString &title, std::function<void()> onTap = {}, bool isVirtual = false,
               bool selectionMode = false, WidgetFactory leading = {}, QWidget *parent = nullptr);

    ActionListTile *tile() const { return m_tile; }

private:
    ActionListTile *m_tile;
};

} // namespace kelvora
