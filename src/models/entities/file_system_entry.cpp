/*
 * Builds and copies firmware-tree entries and derives an entry's display name from its path.
 */
#include "models/entities/file_system_entry.h"

#include "models/abstract/dto/file_system_entry_dto.h"

namespace kelvora {

FileSystemEntry FileSystemEntry::fromDTO(const FileSystemEntryDTO &dto)
{
    return {dto.id(), dto.path(), dto.type()};
}

FileSystemEntry FileSystemEntry::copyWith(const Changes &changes) const
{
    // The id always carries over; only path and type can change.
    return {id, changes.path.value_or(path), changes.type.value_or(type)};
}

QString FileSystemEntry::name() const
{
    QString segment = path;
    // Trailing slashes go, but a lone slash stays: "a/b//" becomes "a/b", and "/" stays "/", which
    // then yields an empty name.
    while (segment.size() > 1 && segment.endsWith(QLatin1Char('/')))
        segment.chop(1);
    // With no slash, lastIndexOf gives -1, so mid(0) keeps the whole text: "/fw/app.bin" gives
    // "app.bin".
    segment = segment.mid(segment.lastIndexOf(QLatin1Char('/')) + 1);
    if (type == FileSystemEntryType::file) {
        // A leading point names a hidden file, not an extension.
        const qsizetype dot = segment.lastIndexOf(QLatin1Char('.'));
        // ".config" keeps its name; "app.bin" gives "app" and "a.tar.gz" gives "a.tar".
        if (dot > 0)
            segment.truncate(dot);
    }
    return segment;
}

} // namespace kelvora
