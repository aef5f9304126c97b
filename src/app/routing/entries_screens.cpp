/*
 * Binds the saved entries' list, detail and edit routes. The list gets a page source over the
 * entry and user services; detail and edit get the entry id from their route and a set of three
 * entry calls from entryCalls.
 */
#include "app/routing/screen_binding.h"
#include "features/control_boards_entries/presentation/screens/control_boards_entries_detail_screen.h"
#include "features/control_boards_entries/presentation/screens/control_boards_entries_edit_screen.h"
#include "features/control_boards_entries/presentation/screens/control_boards_entries_list_screen.h"
#include "services/control_board_entry_service.h"
#include "services/user_service.h"

namespace kelvora {

namespace {

// Fetches the entry service once and captures that same pointer in three calls, in the order find
// by id, update and remove, which the braced list must keep. Each call of this function fetches
// the service anew.
ControlBoardEntryCalls entryCalls()
{
    const std::shared_ptr<ControlBoardEntryService> entries = serviceLocator().getShared<ControlBoardEntryService>();
    // The entry is moved into update, so the caller's copy is not shared.
    return {[entries](qint64 id) { return entries->findOne(id); },
            [entries](ControlBoardEntry entry) { return entries->update(std::move(entry)); },
            [entries](qint64 id) { return entries->remove(id); }};
}

} // namespace

// The saved board entries.
void bindEntriesScreens(AppRouter::ScreenBindings &screens)
{
    bindScreen(screens, ControlBoardsEntriesListRoute::name, [] {
        return new ControlBoardsEntriesListScreen(ControlBoardEntryPages(
            serviceLocator().getShared<ControlBoardEntryService>(), serviceLocator().getShared<UserService>()));
    });
    bindScreenWithArgs<ControlBoardsEntriesDetailRouteArgs>(
        screens, ControlBoardsEntriesDetailRoute::name, [](const ControlBoardsEntriesDetailRouteArgs &args) {
            // Detail and edit each get their own set of calls, made when the route opens.
            return new ControlBoardsEntriesDetailScreen(args.id, entryCalls());
        });
    bindScreenWithArgs<ControlBoardsEntriesEditRouteArgs>(
        screens, ControlBoardsEntriesEditRoute::name, [](const ControlBoardsEntriesEditRouteArgs &args) {
            return new ControlBoardsEntriesEditScreen(args.id, entryCalls());
        });
}

} // namespace kelvora
