#pragma once

#include <QPointer>

#include "core/presentation/base/base_primary_screen.h"
#include "features/control_boards_entries/control_board_entry_pages.h"

namespace kelvora {

class ControlBoardEntryList;

// The saved board entries of the signed-in user, searched by name; a card
// opens the entry's detail, and the list reloads when it closes.
class ControlBoardsEntriesListScreen final : public BasePrimaryScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ControlBoardsEntriesListScreen)
public:
    explicit ControlBoardsEntriesListScreen(ControlBoardEntryPages pages, QWidget *parent = nullptr);

    ControlBoardEntryList *list() const { return m_list; }

protected:
    void changeEvent(QEvent *event) override;

private:
    static QCoro::Task<> openDetail(QPointer<ControlBoardsEntriesListScreen> self, qint64 id);

    ControlBoardEntryList *m_list;
};

} // namespace kelvora
