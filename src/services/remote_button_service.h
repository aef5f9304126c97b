#pragma once

#include <QCoroTask>
#include <memory>

#include "models/api/dto/remote_button_api_dto.h"
#include "models/entities/remote_button.h"

namespace kelvora {

class AppDatabase;

// The buttons of a remote within one memory: the same remote may carry other
// buttons in another memory.
class RemoteButtonService final {
public:
    explicit RemoteButtonService(std::shared_ptr<AppDatabase> db);
    RemoteButtonService(const RemoteButtonService &) = delete;
    RemoteButtonService &operator=(const RemoteButtonService &) = delete;

    // A new row marked for export, tied to the pair; gives its id.
    QCoro::Task<qint64> create(RemoteButton button, qint64 remoteId, qint64 memoryId);
    // Removes (not marks) every button of the pair.
    QCoro::Task<> deleteAllByRemoteAndMemory(qint64 remoteId, qint64 memoryId);
    // A button the pair already holds by document id replaces all the pair's
    // buttons; a new one is added next to them. Gives the new row id.
    QCoro::Task<qint64> pullOne(RemoteButtonApiDTO button, qint64 remoteId, qint64 memoryId);

    // The same, inside a job on the database worker.
    static qint64 create(AppDatabase &db, const RemoteButton &button, qint64 remoteId, qint64 memoryId);
    // A remote's pulled buttons in one memory: when any of them is known,
    // the pair's buttons are replaced by the list, else the list is added.
    static void pullAll(AppDatabase &db, const QList<RemoteButtonApiDTO> &buttons, qint64 remoteId, qint64 memoryId);
    static qint64 pullOne(AppDatabase &db, const RemoteButtonApiDTO &button, qint64 remoteId, qint64 memoryId);

private:
    std::shared_ptr<AppDatabase> m_db;
};

} // namespace kelvora
