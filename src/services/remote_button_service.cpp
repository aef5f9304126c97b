/*
 * Creates and pulls the buttons of one remote within one memory, keyed by the (remoteId, memoryId)
 * pair. The static methods work on a given AppDatabase, each pull inside one transaction; the task
 * forms run them as database jobs.
 */
#include "services/remote_button_service.h"

#include "models/db/requests/db_requests.h"
#include "repositories/offline_database.h"
#include "repositories/remote_button_repository/remote_button_repository.h"

namespace kelvora {

RemoteButtonService::RemoteButtonService(std::shared_ptr<AppDatabase> db) : m_db(std::move(db)) {}

qint64 RemoteButtonService::create(AppDatabase &db, const RemoteButton &button, qint64 remoteId, qint64 memoryId)
{
    return RemoteButtonRepository::create(db, button.toCreateDbRequest(remoteId, memoryId));
}

qint64 RemoteButtonService::pullOne(AppDatabase &db, const RemoteButtonApiDTO &button, qint64 remoteId, qint64 memoryId)
{
    // Delete and create run in one transaction; a known document id clears every button of the
    // pair, not only that one, before the record is stored again.
    return db.connection().transaction([&] {
        if (RemoteButtonRepository::existsFromServer(db, button.fields().documentId))
            RemoteButtonRepository::deleteAllByRemoteAndMemory(db, remoteId, memoryId);
        return RemoteButtonRepository::createFromServer(db, button, remoteId, memoryId);
    });
}

void RemoteButtonService::pullAll(AppDatabase &db, const QList<RemoteButtonApiDTO> &buttons, qint64 remoteId,
                                  qint64 memoryId)
{
    db.connection().transaction([&] {
        // The pair is cleared once, before any is stored: clearing it at the
        // first known button would drop the new ones listed before it.
        const bool anyKnown = std::any_of(buttons.begin(), buttons.end(), [&](const RemoteButtonApiDTO &button) {
            // Every button is checked before anything is deleted; any_of stops at the first known
            // one.
            return RemoteButtonRepository::existsFromServer(db, button.fields().documentId);
        });
        if (anyKnown)
            RemoteButtonRepository::deleteAllByRemoteAndMemory(db, remoteId, memoryId);
        // Every listed button is created, known or new, e.g. one known and two new buttons leave
        // exactly those three in the pair.
        for (const RemoteButtonApiDTO &button : buttons)
            RemoteButtonRepository::createFromServer(db, button, remoteId, memoryId);
    });
}

QCoro::Task<qint64> RemoteButtonService::create(RemoteButton button, qint64 remoteId, qint64 memoryId)
{
    // Captured by value, so the job holds its own button and ids.
    return onAppDatabase(*m_db, [=](AppDatabase &db) { return create(db, button, remoteId, memoryId); });
}

QCoro::Task<> RemoteButtonService::deleteAllByRemoteAndMemory(qint64 remoteId, qint64 memoryId)
{
    // Goes straight to the repository's task, not through onAppDatabase.
    return RemoteButtonRepository(*m_db).deleteAllByRemoteAndMemory(remoteId, memoryId);
}

QCoro::Task<qint64> RemoteButtonService::pullOne(RemoteButtonApiDTO button, qint64 remoteId, qint64 memoryId)
{
    return onAppDatabase(*m_db, [=](AppDatabase &db) { return pullOne(db, button, remoteId, memoryId); });
}

} // namespace kelvora
