#pragma once

#include <memory>

#include <QCoroTask>
#include <QObject>
#include <QPointer>

namespace kelvora {

class AppRouter;
class DeviceWriteJournal;

// Tells, once the home screen shows, each device write the last run did not
// see end: which memory or board may hold part of a change, with a way to
// open it. A write is forgotten once the user has answered; a notice that goes
// unanswered comes back the next time the home screen shows.
class UnfinishedWritesNotice final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UnfinishedWritesNotice)
public:
    UnfinishedWritesNotice(AppRouter *router, std::shared_ptr<DeviceWriteJournal> writes, QObject *parent = nullptr);

private:
    void onStackChanged();
    static QCoro::Task<> tell(QPointer<UnfinishedWritesNotice> self);

    QPointer<AppRouter> m_router;
    std::shared_ptr<DeviceWriteJournal> m_writes;
    bool m_telling = false;
};

} // namespace kelvora
