#pragma once

#include <memory>

#include "core/presentation/base/base_secondary_screen.h"
#include "core/presentation/widgets/action_list_tile.h"
#include "features/control_boards_configuration/board_configuration_flow.h"

namespace kelvora {

class CardList;
class BoardConfigurationDocument;

// A list of the board's values, one card each, that opens their editor. It
// follows the document, so it shows what an editor above it wrote at once.
class BoardCardListScreen : public BaseSecondaryScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BoardCardListScreen)
public:
    BoardCardListScreen(const QString &title, std::shared_ptr<BoardConfigurationFlow> flow, QWidget *parent = nullptr);

    CardList *list() const { return m_list; }
    const std::shared_ptr<BoardConfigurationFlow> &flow() const { return m_flow; }

protected:
    virtual QList<ActionListItem> items() const = 0;
    void showEvent(QShowEvent *event) override;

    BoardConfigurationDocument &document() const { return *m_flow->document(); }

private:
    void render();

    std::shared_ptr<BoardConfigurationFlow> m_flow;
    CardList *m_list;
    bool m_rendered = false;
};

} // namespace kelvora
