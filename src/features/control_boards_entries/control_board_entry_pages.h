#pragma once

#include <memory>
#include <optional>

#include <QCoroTask>
#include <QList>
#include <QString>

#include "models/entities/control_board_entry_simple.h"

namespace kelvora {

class ControlBoardEntryService;
class UserService;

// The signed-in user's saved board entries, page by page: another local
// user's entries never show. The user is looked up once per list.
class ControlBoardEntryPages final {
public:
    ControlBoardEntryPages(std::shared_ptr<ControlBoardEntryService> entries, std::shared_ptr<UserService> users);

    // Page `pageKey` (from 1) of the entries whose name holds `search` (blanks
    // around it ignored), of one board model when `boardId` is given.
    static QCoro::Task<QList<ControlBoardEntrySimple>> load(ControlBoardEntryPages pages, int pageKey, QString search,
                                                            std::optional<QString> boardId = std::nullopt);

private:
    std::shared_ptr<ControlBoardEntryService> m_entries;
    std::shared_ptr<UserService> m_users;
    std::shared_ptr<std::optional<qint64>> m_ownerId;
};

} // namespace kelvora
