#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <memory>

#include "core/utils/machine_clock.h"
#include "models/api/dto/remote_api_dto.h"
#include "models/entities/remote.h"
#include "services/sync_record_failure.h"

namespace kelvora {

class ApiClient;
class AppDatabase;

// Radio remotes in the local database, and virtual remotes made on the cloud
// service.
class RemoteService final {
public:
    RemoteService(std::shared_ptr<AppDatabase> db, std::shared_ptr<ApiClient> client,
                  MachineClock clock = systemClock());
    RemoteService(const RemoteService &) = delete;
    RemoteService &operator=(const RemoteService &) = delete;

    // A new row marked for export; gives its id.
    QCoro::Task<qint64> create(Remote remote);
    // DbNotFoundFailure when no row has the remote's id.
    QCoro::Task<qint64> update(Remote remote);
    // The remote with this radio code and its buttons; a plain error when
    // there is none.
    QCoro::Task<Remote> findOneByCode(QString code);
    QCoro::Task<bool> existsInMemory(QString code, qint64 memoryId);
    // Asks the server for count new virtual remotes and stores them all or
    // none (a plain error then); a failed call reaches the caller as is.
    QCoro::Task<QList<Remote>> createVirtuals(int count);

    // Stores every remote changed on the server since the last pull, but
    // for one that may have been sent with a memory whose create lost its
    // answer: the memories' pull binds that one with its memory.
    // The records that failed alone, with their reasons.
    QCoro::Task<SyncRecordFailures> pull();
    // Updates the local row with the record's document id, else creates one;
    // gives the row id.
    QCoro::Task<qint64> pullOne(RemoteApiDTO remote);

    // The same, inside a job on the database worker; each is one transaction
    // (a savepoint inside another).
    static qint64 create(AppDatabase &db, const Remote &remote);
    static qint64 update(AppDatabase &db, const Remote &remote);
    static qint64 pullOne(AppDatabase &db, const RemoteApiDTO &remote);

private:
    std::shared_ptr<AppDatabase> m_db;
    std::shared_ptr<ApiClient> m_client;
    MachineClock m_clock;
};

} // namespace kelvora
