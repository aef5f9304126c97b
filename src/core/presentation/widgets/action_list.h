/*
 * The bordered list is built once from its items. Afterwards it gives access to its tiles, the
 * number of dividers it made and its border style.
 */
#pragma once

#include <optional>

#include <QWidget>

#include "core/presentation/widgets/action_list_tile.h"

namespace kelvora {

// A bordered list of rows with dividers between them: menu, settings, files.
class ActionList final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ActionList)
public:
    explicit ActionList(const QList<ActionListItem> &items, std::optional<QColor> dividerColor = std::nullopt,
                        bool dotted = false, QWidget *parent = nullptr);

    QList<ActionListTile *> tiles() const { return m_tiles; }
    int dividerCount() const { return m_dividers; }
    QColor dividerColor() const { return m_dividerColor; }
    bool isDotted() const { return m_dotted; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<ActionListTile *> m_tiles;
    QColor m_dividerColor;
    bool m_dotted;
    // The number of dividers built: the item count minus one, or zero for an empty or one-item
    // list.
    int m_dividers = 0;
};

} // namespace kelvora
