#pragma once

#include <functional>

#include <QScrollArea>

#include "models/entities/file_system_entry.h"

namespace kelvora {

class ActionList;

// The entries of one level of the firmware tree in the given order, or the
// no-items text; a press reports the entry.
class FileSystemList final : public QScrollArea {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileSystemList)
public:
    FileSystemList(const QList<FileSystemEntry> &entries, std::function<void(const FileSystemEntry &)> onPressed,
                   QWidget *parent = nullptr);

    ActionList *list() const { return m_list; }
    // The object name of an entry's row.
    static QString tileName(const FileSystemEntry &entry);

private:
    ActionList *m_list = nullptr;
};

} // namespace kelvora
