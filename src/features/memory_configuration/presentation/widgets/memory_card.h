#pragma once

#include <functional>
#include <optional>

#include <QWidget>

namespace kelvora {

class ActionListTile;

// One stored memory in the memory flow's list: the name, and under it the
// memory type and the address. While the memory loads the row shows a
// spinner and takes no tap.
class MemoryCard final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MemoryCard)
public:
    MemoryCard(const QString &title, const std::optional<QString> &address, const QString &size, const QString &type,
               bool isLoading, std::function<void()> onTap, QWidget *parent = nullptr);

    ActionListTile *tile() const { return m_tile; }
    bool isLoading() const { return m_loading; }

private:
    ActionListTile *m_tile;
    bool m_loading;
};

} // namespace kelvora
