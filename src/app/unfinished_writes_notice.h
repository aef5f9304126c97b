#pragma once

#include <memory>
#include <optional>

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>

#include "services/device_write_journal.h"

namespace kelvora {

class AppRouter;
class MemoryService;
class UserService;

// Tells, once the home screen shows, each device write the last run did not
// see end: which memory or board may hold part of a change, with a way to
// open it. A board or firmware write is forgotten once the user has answered;
// a memory write is told to its own account each time the home screen shows
// until it is written and stored or the user drops it, and to another account
// only as a receiver that may hold part of a write, once a run. A notice that
// is put aside comes back the next time the home screen shows after another
// screen, never over the menu or another screen; one of a receiver that is
// being written waits until that write ends.
class UnfinishedWritesNotice final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UnfinishedWritesNotice)
public:
    struct Services {
        std::shared_ptr<DeviceWriteJournal> writes;
        // Forget a dropped memory write's kept memory; the signed-in account.
        std::shared_ptr<MemoryService> memories;
        std::shared_ptr<UserService> users;
    };

    UnfinishedWritesNotice(AppRouter *router, Services services, QObject *parent = nullptr);

private:
    void onStackChanged();
    // The home screen is shown, with nothing over it.
    bool homeShown() const;
    // The next write to tell the account of, oldest first.
    std::optional<DeviceWrite> nextToTell(const QString &account) const;
    static QCoro::Task<> tell(QPointer<UnfinishedWritesNotice> self);
    static QCoro::Task<> drop(Services services, DeviceWrite write, QString account);

    QPointer<AppRouter> m_router;
    Services m_services;
    // Other accounts' memory writes told this run.
    QList<DeviceWrite> m_toldOthers;
    bool m_telling = false;
    // Put aside on this showing of the home screen.
    bool m_putAside = false;
};

} // namespace kelvora
