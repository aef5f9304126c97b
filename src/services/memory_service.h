#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "core/enums/connection_type.h"
#include "core/utils/machine_clock.h"
#include "models/api/dto/memory_api_dto.h"
#include "models/db/dto/memory_db_dtos.h"
#include "models/entities/memory.h"
#include "models/entities/memory_simple.h"
#include "models/entities/sync_report.h"
#include "models/requests/find_all_request.h"
#include "services/sync_record_failure.h"

namespace kelvora {

class ApiClient;
class AppDatabase;

// What a receiver's write that was cut short was writing under one account.
struct KeptMemoryWrite {
    Memory memory;
    // The lock or unlock the user chose for it (memory.isBlocked), written
    // after the last slot; otherwise the write leaves the lock as it is.
    bool lockChanged = false;
    // The receiver was written whole on this machine under another account
    // after the cut.
    std::optional<QDateTime> writtenSince;

    // A write of `memory` with that lock choice is this one again: of the
    // same stored memory, putting on the receiver what this one was putting
    // there (the same remotes in the same slots, the same type and the same
    // lock choice). A kept new memory is written again only from itself, which
    // the caller knows.
    bool writtenBy(const Memory &memory, bool lockChanged) const;
};

// Receiver memories with their remotes and the buttons each remote has in
// them, saved locally and synchronised with the cloud service.
class MemoryService final {
public:
    MemoryService(std::shared_ptr<AppDatabase> db, std::shared_ptr<ApiClient> client,
                  MachineClock clock = systemClock());
    MemoryService(const MemoryService &) = delete;
    MemoryService &operator=(const MemoryService &) = delete;

    // One local page; filters "search", "remoteCodeSearch" and "userId".
    QCoro::Task<QList<MemorySimple>> findAll(FindAllRequest request);
    // With type, owner, remotes and their buttons in this memory.
    QCoro::Task<Memory> findOne(qint64 id);
    // Stores the memory and, when it lists remotes, creates or updates each,
    // replaces its buttons in this memory and links exactly those remotes.
    // All of it or nothing is written. Gives the new row id.
    QCoro::Task<qint64> create(Memory memory);
    // The same on the existing row; with skipRemotes only the memory's own
    // values change. A memory without id fails before any database work.
    QCoro::Task<qint64> update(Memory memory, bool skipRemotes = false);
    QCoro::Task<bool> existsFromServer(QString documentId);

    // The memory a receiver is being written with under an account (its
    // e-mail), kept from before its first slot until the database holds it;
    // one per receiver and account, the last kept.
    QCoro::Task<> keepPendingWrite(ConnectionType path, QString deviceId, QString account, Memory memory,
                                   bool lockChanged = false);
    // None for a record that does not read.
    QCoro::Task<std::optional<KeptMemoryWrite>> pendingWrite(ConnectionType path, QString deviceId, QString account);
    // The same, to be stored as a new memory: without its id, and a remote
    // whose row is marked deleted goes without its ids too, to be stored as a
    // new live row; the deleted row stays as it is.
    QCoro::Task<std::optional<KeptMemoryWrite>> pendingWriteAsNew(ConnectionType path, QString deviceId,
                                                                  QString account);
    QCoro::Task<> forgetPendingWrite(ConnectionType path, QString deviceId, QString account);
    // Stores the memory the receiver now holds (create or update), forgets
    // the account's pending write of it and tells every other account's that
    // the receiver was written whole since, in one transaction. Gives the
    // memory's row id.
    QCoro::Task<qint64> storeWritten(ConnectionType path, QString deviceId, QString account, Memory memory);

    // Stores every memory changed on the server since the last pull of this
    // account (the cloud lists each account's own), each read in full first.
    // The records that failed alone, with their reasons.
    QCoro::Task<SyncRecordFailures> pull(QString account = {});
    // Stores the record with its type, owner, remotes and their buttons in
    // one transaction; gives the memory's row id.
    QCoro::Task<qint64> pullOne(MemoryApiDTO memory);
    // Sends every memory of this owner marked for export; a failed one, and
    // one edited while it was sent, stays marked. One the cloud refuses for
    // good stays as saved here, marked, and is sent again at the next run;
    // one the cloud shows it no longer holds is hidden with its change, which
    // goes up once a read-back of the week after finds the record again.
    // Gives the number the cloud accepted, those that failed for now and
    // those it refused. `runStartedAt`: when the run began, which dates an
    // absence of a record from the cloud.
    QCoro::Task<UploadOutcome> upload(qint64 ownerId, QDateTime runStartedAt = QDateTime::currentDateTimeUtc());

    // The same, inside a job on the database worker; each is one transaction
    // (a savepoint inside another).
    static qint64 create(AppDatabase &db, const Memory &memory);
    static qint64 update(AppDatabase &db, const Memory &memory, bool skipRemotes);
    static qint64 pullOne(AppDatabase &db, const MemoryApiDTO &memory);

private:
    std::shared_ptr<AppDatabase> m_db;
    std::shared_ptr<ApiClient> m_client;
    MachineClock m_clock;
};

} // namespace kelvora
