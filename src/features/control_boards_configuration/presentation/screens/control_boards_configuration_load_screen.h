#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QPointer>

#include "core/presentation/base/base_secondary_screen.h"
#include "features/control_boards_configuration/board_configuration_flow.h"
#include "features/control_boards_entries/control_board_entry_pages.h"

namespace kelvora {

class ControlBoardEntryList;
struct ControlBoardEntry;

// The saved entries of the connected board's model; a chosen one, after a
// confirmation, goes into the configuration document and is written to the board. Closes when
// the write succeeds; the summary below announces the write.
class ControlBoardsConfigurationLoadScreen final : public BaseSecondaryScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ControlBoardsConfigurationLoadScreen)
public:
    struct Services {
        ControlBoardEntryPages pages;
        // The saved entry of an id, whole.
        std::function<QCoro::Task<ControlBoardEntry>(qint64)> findEntry;
    };

    ControlBoardsConfigurationLoadScreen(std::shared_ptr<BoardConfigurationFlow> flow, QString boardId,
                                         Services services, QWidget *parent = nullptr);

    ControlBoardEntryList *list() const { return m_list; }

private:
    static QCoro::Task<> choose(QPointer<ControlBoardsConfigurationLoadScreen> self, qint64 id);
    static QCoro::Task<> load(Services services, QPointer<ControlBoardsConfigurationLoadScreen> self, qint64 id);
    bool isShown() const;
    void setLoadingEntry(std::optional<qint64> id);
    void onState(const BoardConfigurationOrchestratorBloc::Transition &change);

    std::shared_ptr<BoardConfigurationFlow> m_flow;
    BoardConfigurationOrchestratorBloc *m_bloc;
    QString m_boardId;
    Services m_services;
    ControlBoardEntryList *m_list;
};

} // namespace kelvora
