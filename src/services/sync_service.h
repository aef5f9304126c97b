#pragma once

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include <QCoroTask>
#include <QObject>

namespace kelvora {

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
    };

    explicit SyncService(Services services);
    ~SyncService();
    SyncService(const SyncService &) = delete;
    SyncService &operator=(const SyncService &) = delete;

    // One run at a time: a call while a run is under way joins it and gets
    // its outcome.
    QCoro::Task<> syncAll();
    bool isRunning() const { return m_running != nullptr; }

    QCoro::Task<> pullAll();
    QCoro::Task<> uploadAll();
    QCoro::Task<> checkTasks();

private:
    struct Run {
        bool finished = false;
        std::exception_ptr error;
        std::vector<std::coroutine_handle<>> joined;
    };
    struct Join {
        std::shared_ptr<Run> run;
        bool await_ready() const noexcept { return run->finished; }
        void await_suspend(std::coroutine_handle<> handle) { run->joined.push_back(handle); }
        void await_resume() const
        {
            if (run->error)
                std::rethrow_exception(run->error);
        }
    };

    QCoro::Task<> runPhases();
    // Throws when the session changed since the run began.
    void requireSameSession() const;

    Services m_services;
    std::shared_ptr<Run> m_running;
    // The context of the session connection; it goes with the service.
    std::unique_ptr<QObject> m_sessionWatch;
    quint64 m_sessionChanges = 0;
    std::optional<quint64> m_runSession; // set while a run is under way
};

} // namespace kelvora
