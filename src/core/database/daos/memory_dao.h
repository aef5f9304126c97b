#pragma once

#include <QList>

#include "core/database/daos/dao_base.h"
#include "core/database/tables/row_records.h"
#include "core/database/trigram_search.h"

namespace kelvora {

// A memory with its type and owner; the list and detail queries add one linked
// remote (and, in the detail, one of its buttons in this memory) or none.
struct MemoryJoined {
    MemoryData memory;
    MemoryTypeData memoryType;
    UserData user;
    std::optional<RemoteData> remote;
    std::optional<RemoteButtonData> button;
};

// Statements on memory and its links. Runs on the database worker only.
class MemoryDao final : public DaoBase {
public:
    explicit MemoryDao(AppDatabase &db);

    std::optional<MemoryData> findOneBy(const char *column, const SqlValue &value) const;
    using DaoBase::getLastSyncDate;
    using DaoBase::updateServerSyncDate;

    QList<MemoryJoined> findAll(int page, const std::optional<QString> &search, const std::optional<qint64> &userId,
                                bool remoteCodeSearch) const;
    static constexpr qint64 defaultCandidateLimit = TrigramSearch::defaultCandidateLimit;
    void setCandidateLimit(qint64 limit) { m_candidateLimit = limit; }
    QList<MemoryJoined> findAllToExport() const;
    QList<MemoryJoined> findOne(qint64 id) const;
    qint64 insert(const QString &name, const std::optional<QString> &address, qint64 memoryTypeId, qint64 userId,
                  bool isBlocked) const;
    // None leaves the stored address; a blank one clears it to NULL (as insert stores it).
    void updateLocal(qint64 id, qint64 memoryTypeId, bool isBlocked, const QString &name,
                     const std::optional<QString> &address) const;
    void insertRemotes(qint64 memoryId, const QList<qint64> &remoteIds) const;
    qint64 updateServerMetadata(qint64 id, qint64 serverId, const QString &documentId,
                                bool clearExportMark = true) const;
    // Also clears the marks of their remotes and buttons, which went with them.
    void markAsExported(const QList<qint64> &ids) const;
    // A new row as the server has it, the receiver's lock included.
    qint64 insertFromServer(const MemoryCompanion &row) const;
    // Merged with the edits waiting here (mergeFromServer).
    qint64 updateFromServer(const MemoryCompanion &row) const;
    // Whether this machine changed the memory's remotes or buttons since its
    // last upload: only then does an update send them.
    bool remotesChangedHere(qint64 id) const;
    // The memory's links and buttons as one text: equal texts, nothing changed.
    QString remotesSnapshot(qint64 id) const;

private:
    qint64 m_candidateLimit = defaultCandidateLimit;
};

} // namespace kelvora
