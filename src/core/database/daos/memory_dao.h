#pragma once

#include <optional>
#include <utility>

#include <QHash>
#include <QJsonValue>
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
    // Clears the marks of the remotes that no memory waiting to go up holds:
    // a remote goes up only inside its memories, so nothing would send them.
    void settleRemotesNoneWaitsFor() const;
    // A new row as the server has it, the receiver's lock included.
    qint64 insertFromServer(const MemoryCompanion &row) const;
    // Merged with the edits waiting here (mergeFromServer).
    qint64 updateFromServer(const MemoryCompanion &row) const;
    // Whether this machine changed the memory's remotes or buttons since its
    // last upload: only then does an update send them.
    bool remotesChangedHere(qint64 id) const;
    // Each linked remote's buttons in the memory as one text: equal texts,
    // nothing changed.
    QHash<qint64, QString> remotesSnapshot(qint64 id) const;
    // One remote's buttons (order, channel) as remotesSnapshot writes them.
    static QString buttonsText(QList<std::pair<int, int>> buttons);

    // Notes the remotes whose link or buttons changed here, each with what it
    // held before (`before`: remotesSnapshot before the change; not linked:
    // none), so that a pull tells a change made on another device too.
    void noteRemoteEdits(qint64 id, const QList<qint64> &changed, const QHash<qint64, QString> &before) const;
    // A pull meets the cloud's version of a remote changed here and not sent
    // yet (none: the cloud's memory does not hold it). A change made on
    // another device too is told; a deletion from the memory wins over a
    // change of buttons, here or there. Gives whether this machine's version
    // stays (false: the cloud's is taken).
    bool settleRemoteHere(qint64 id, qint64 remoteId, const std::optional<QString> &theirs) const;
    // The memory's changes are about to go up (`sent`: the buttons of each
    // remote sent with it; none when its remotes do not go).
    void noteSending(qint64 id, const QHash<qint64, QString> &sent) const;
    // An upload of the memory was answered with the cloud's record written at
    // `writtenAt` (microseconds): the remotes whose change went with it are
    // kept (`sent`: each sent remote's buttons) until another device's
    // version of the memory comes back.
    void noteRemotesSent(qint64 id, const QHash<qint64, QString> &sent, qint64 writtenAt) const;
    // A pull of the memory's record written at `writtenAt`, holding these
    // remotes (their buttons): a remote whose change went up from here and
    // that another device deleted from the memory since, or gave other
    // buttons in a later write, is told.
    void settleRemotesSent(qint64 id, qint64 writtenAt, const QHash<qint64, QString> &listed, bool deleted) const;

    // The changed field that says a remote's link or buttons in the memory
    // changed here.
    static QString remoteField(qint64 remoteId);
    // What of a memory's remotes waits here for upload.
    struct RemotesHere {
        bool all = false;      // the whole list: a row made here or from before remotes were noted one by one
        QList<qint64> touched; // linked or unlinked here, or their buttons changed
        QList<qint64> linked;  // linked now
        bool keeps(qint64 remoteId) const { return all || touched.contains(remoteId); }
    };
    RemotesHere remotesHere(qint64 id) const;

protected:
    QString ownerCondition(const QString &alias) const override;
    // A remote whose link or buttons changed here is named by its name.
    std::optional<std::pair<QString, QString>> shownChange(qint64 id, const QString &field) const override;

private:
    // Before a memory waiting from a file older than the ledger is noted.
    void keepRemotesWaitingFromBefore(qint64 id) const;
    // A notice of a remote changed here and on another device.
    void noteRemoteClash(qint64 id, qint64 remoteId, const char *clash, const QJsonValue &yours,
                         const QJsonValue &theirs) const;

    qint64 m_candidateLimit = defaultCandidateLimit;
};

} // namespace kelvora
