#pragma once

#include <QString>

namespace kelvora::AppFolders {

// The application's own folders in the user's XDG locations, never a generic
// folder of the user's: data that must last ($XDG_DATA_HOME/kelvora) and data
// that can be fetched again ($XDG_CACHE_HOME/kelvora). Throws when the
// platform names none.
QString data();
QString cache();

} // namespace kelvora::AppFolders
