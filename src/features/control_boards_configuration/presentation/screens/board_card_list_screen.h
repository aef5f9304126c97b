#pragma once

#include <memory>

#include <QPointer>

#include "core/presentation/base/base_secondary_screen.h"
#include "core/presentation/widgets/action_list_tile.h"
#include "features/control_boards_configuration/bloc/board_configuration_orchestrator_bloc.h"

namespace kelvora {

class CardList;
class BoardConfigurationDocument;

// A list of the board's values, one card each, that opens their editor. It
// follows the document, so it shows what an editor above it wrote at once.
class BoardCardListScreen : public BaseSecondaryScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BoardCardListScreen)
public:
    BoardCardListScreen(const QString &title, BoardConfigurationOrchestratorBloc *bloc,
                        std::shared_ptr<BoardConfigurationDocument> document, QWidget *parent = nullptr);

    CardList *list() const { return m_list; }
    BoardConfigurationOrchestratorBloc *bloc() const { return m_bloc; }

protected:
    virtual QList<ActionListItem> items() const = 0;
    void showEvent(QShowEvent *event) override;

    BoardConfigurationDocument &document() const { return *m_document; }

private:
    void render();

    QPointer<BoardConfigurationOrchestratorBloc> m_bloc;
    std::shared_ptr<BoardConfigurationDocument> m_document;
    CardList *m_list;
    bool m_rendered = false;
};

} // namespace kelvora
