#pragma once

#include <functional>

#include <QWidget>

#include "core/presentation/widgets/app_icon.h"

namespace kelvora {

class ActionListTile;

// One choice of the memory flow: an action list of one row with the icon,
// the title and a chevron; a tap runs the action.
class OperationChoiceCard final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OperationChoiceCard)
public:
    OperationChoiceCard(const QString &title, AppIcon icon, std::function<void()> onTap, QWidget *parent = nullptr);

    ActionListTile *tile() const { return m_tile; }

private:
    ActionListTile *m_tile;
};

} // namespace kelvora
