#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QCoroTask>
#include <QDateTime>
#include <QObject>

#include "models/entities/sync_report.h"
#include "services/sync_record_failure.h"

namespace kelvora {

class AppDatabase;
class AppService;
class AuthStatusSource;
class ControlBoardEntryService;
class ControlBoardModelService;
class FirmwareService;
class MemoryService;
class MemoryTypeService;
class RemoteService;
class UserService;

// Brings the local database in step with the cloud service: pulls what
// changed there, uploads what changed here (for a user with the cloud flag),
// then removes downloaded firmware the cloud no longer has. The first phase
// that fails stops the run; so does a change of session (a logout, an expiry,
// another sign-in), at the next step: the run worked for the one it began in.
class SyncService final {
public:
    struct Services {
        MemoryTypeService &memoryTypes;
        RemoteService &remotes;
        ControlBoardModelService &controlBoardModels;
        MemoryService &memories;
        ControlBoardEntryService &controlBoardEntries;
        UserService &users;
        FirmwareService &firmware;
        AppService &app;
        // The sign-in a run belongs to; null: none is followed.
        AuthStatusSource *session = nullptr;
        // Where the stores keep the notices of a run (refused edits, records
        // deleted elsewhere); null: the report holds what was sent only.
        AppDatabase *database = nullptr;
        // The time now, UTC; none: this machine's clock.
        std::function<QDateTime()> clock = {};
    };

    explicit SyncService(Services services);
    ~SyncService();
    SyncService(const SyncService &) = delete;
    SyncService &operator=(const SyncService &) = delete;

    // Who will see a run's report. The notices a run tells (refusals,
    // deletions and changes made elsewhere) are kept until a run whose report
    // a screen shows; a run for the timer alone tells only those no timed run
    // told before, as its notification may go unseen, or nowhere.
    enum class Audience { screen, timer };

    // One run at a time: a call while a run of the same session is under way
    // joins it and gets its outcome; a call of another session (a sign-in
    // while the timer's run of the one before goes on) waits for that run to
    // end, then starts its own. Gives what the run did that the user should know.
    QCoro::Task<SyncReport> syncAll(Audience audience = Audience::screen);
    bool isRunning() const { return m_running != nullptr; }

    // The records of the last (or running) run's pull that failed alone.
    const SyncRecordFailures &recordFailures() const { return m_recordFailures; }

    QCoro::Task<> pullAll();
    // Gives the number of local changes the cloud accepted, and those that
    // failed for now.
    QCoro::Task<UploadOutcome> uploadAll();
    QCoro::Task<> checkTasks();

private:
    struct Run {
        quint64 session = 0;
        bool onScreen = false; // a screen started or joined it
        bool finished = false;
        std::exception_ptr error;
        SyncReport report;
        std::vector<std::coroutine_handle<>> joined;
    };
    struct Join {
        std::shared_ptr<Run> run;
        bool takesOutcome = true;
        bool await_ready() const noexcept { return run->finished; }
        void await_suspend(std::coroutine_handle<> handle) { run->joined.push_back(handle); }
        SyncReport await_resume() const
        {
            if (takesOutcome && run->error)
                std::rethrow_exception(run->error);
            return run->report;
        }
    };

    QCoro::Task<SyncReport> runPhases(std::shared_ptr<Run> run);
    // The notices the stores write during the run are the account's.
    QCoro::Task<> noteRunAccount(QString account);
    // The notices the stores kept for the account, into the report.
    QCoro::Task<> addNotices(SyncReport &report, QString account, bool onScreen) const;
    // Throws when the session changed since the run began.
    void requireSameSession() const;

    Services m_services;
    std::shared_ptr<Run> m_running;
    // The context of the session connection; it goes with the service.
    std::unique_ptr<QObject> m_sessionWatch;
    quint64 m_sessionChanges = 0;
    std::optional<quint64> m_runSession; // set while a run is under way
    QDateTime m_runStartedAt;            // likewise
    SyncRecordFailures m_recordFailures;
    // False once the service is gone: a run whose database job fails as the
    // database closes after the service (the process ending) touches nothing
    // of it on its way out.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace kelvora
