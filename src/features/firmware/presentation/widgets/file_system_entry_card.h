#pragma once

#include <functional>

#include "core/enums/file_system_type.h"
#include "core/presentation/widgets/action_list_tile.h"

namespace kelvora {

// One row of the firmware tree: a folder or file icon, the name and, under
// it, the downloaded chip for a file on this machine.
class FileSystemEntryCard final {
public:
    static ActionListItem item(const QString &title, FileSystemEntryType type, std::function<void()> onTap,
                               bool downloaded);
};

} // namespace kelvora
