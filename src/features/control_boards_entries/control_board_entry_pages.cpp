/*
 * Builds one page request for the signed-in user's saved board entries. The first call looks up
 * the user's id and caches it in an optional that every copy of the pages object shares. Each
 * request then filters by the trimmed search text, by the board id when one is given, and by that
 * user id.
 */
#include "features/control_boards_entries/control_board_entry_pages.h"

#include "models/entities/user.h"
#include "models/requests/find_all_request.h"
#include "services/control_board_entry_service.h"
#include "services/user_service.h"

namespace kelvora {

ControlBoardEntryPages::ControlBoardEntryPages(std::shared_ptr<ControlBoardEntryService> entries,
                                               std::shared_ptr<UserService> users)
    : m_entries(std::move(entries)), m_users(std::move(users)), m_ownerId(std::make_shared<std::optional<qint64>>())
{
}

QCoro::Task<QList<ControlBoardEntrySimple>> ControlBoardEntryPages::load(ControlBoardEntryPages pages, int pageKey,
                                                                         QString search, std::optional<QString> boardId)
{
    // The cache sits behind a shared_ptr, so a copy that fills it also fills it for every other
    // copy. Later pages then skip the findMe() call.
    if (!*pages.m_ownerId) {
        const User me = co_await pages.m_users->findMe();
        *pages.m_ownerId = me.id;
    }
    FindAllRequest request;
    // The page key counts from 1 but the offset counts from 0, so page 1 gives offset 0 and page 3
    // gives offset 2.
    request.offset = pageKey - 1;
    request.filters = {{QStringLiteral("search"), search.trimmed()}};
    if (boardId)
        request.filters.append({QStringLiteral("boardId"), *boardId});
    // The user filter is appended on every load, after the optional board filter.
    request.filters.append({QStringLiteral("userId"), **pages.m_ownerId});
    co_return co_await pages.m_entries->findAll(std::move(request));
}

} // namespace kelvora
