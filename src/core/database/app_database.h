#pragma once

#include <QObject>
#include <QString>
#include <QThread>

#ifndef Q_MOC_RUN // moc cannot parse the standard library's concepts
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <type_traits>

#include <QCoroTask>

#include "core/config/build_variant.h"
#include "core/database/sqlite/sqlite_connection.h"
#include "core/database/tables/table_schema.h"
#endif

namespace kelvora {

class ControlBoardDao;
class ControlBoardModelDao;
class GatewayDao;
class MemoryDao;
class MemoryTypeDao;
class RemoteDao;
class RemoteButtonDao;
class UserDao;
class FileDao;

// Runs functions on the thread it lives in, in order, one queued call each.
// They cross under a mutex of ours, let go before the call is posted: Qt's
// event queue locks with primitives a thread checker cannot see, and the
// call, posted after the function is queued, reaches the receiving thread
// after it. The call is made by name, so that everything the receiving
// thread reads before the lock was written by Qt.
class DatabaseMailbox final : public QObject {
    Q_OBJECT
public:
    void post(std::function<void()> work);

private:
    Q_INVOKABLE void runNext();

    std::mutex m_mutex;
    std::deque<std::function<void()>> m_queue;
};

// A call that could not be answered because the database closed first.
class DatabaseClosedError : public std::runtime_error {
public:
    DatabaseClosedError() : std::runtime_error("The database is closed") {}
};

// The application's one handle on its SQLite file. One worker thread owns the
// connection; every call posts a job there and the caller resumes on this
// object's thread with the result. The file opens (created or upgraded) at the
// first job; an opening failure is kept and fails every later job. Callers
// await on this object's thread.
class AppDatabase final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppDatabase)

public:
    static inline const QString fileName = QStringLiteral("kelvora.sqlite");
    // The earlier build keeps a file of its own: the two schemas differ in the
    // gateways table, and neither build could read what the other one wrote.
    static inline const QString previousFileName = QStringLiteral("kelvora_previous.sqlite");

    // An empty path means "kelvora.sqlite" in the application-support folder.
    // A file whose version is above `schemaVersion` is refused
    // (NewerSchemaError), and left untouched.
    explicit AppDatabase(QString path = {}, int schemaVersion = kSchemaVersion, QObject *parent = nullptr);
    // As above; while `path` does not exist, the first open starts from a copy
    // of the file at `adoptFrom` (when there is one), upgraded like any older
    // file. The file at `adoptFrom` is only read.
    AppDatabase(QString path, int schemaVersion, QString adoptFrom, QObject *parent = nullptr);
    // The build's own file in the application-support folder, at its schema.
    // The current build's first start adopts the earlier build's file, so what
    // that build had not uploaded yet is carried forward.
    explicit AppDatabase(BuildVariant variant, QObject *parent = nullptr);
    // Lets the jobs already posted finish, then closes the connection and stops the
    // worker. Callers still awaiting a job then fail with DatabaseClosedError.
    ~AppDatabase() override;

    static QString defaultPath(BuildVariant variant = BuildVariant::current);
    static int schemaVersionOf(BuildVariant variant);
    int schemaVersion() const { return m_schemaVersion; }
    // The file this handle opens.
    QString path() const { return m_path; }
    QString adoptFrom() const { return m_adoptFrom; }
    // The file of the build that adopts this one's (the earlier build's
    // handle names the current build's file); empty for any other.
    QString takenOverBy() const { return m_takenOverBy; }

    // Runs `job(connection)` on the worker; one job runs at a time.
    template <class F> auto run(F job) -> QCoro::Task<std::invoke_result_t<F &, SqliteConnection &>>
    {
        using R = std::invoke_result_t<F &, SqliteConnection &>;
        std::exception_ptr error;
        if constexpr (std::is_void_v<R>) {
            co_await JobAwaiter(this, [&] {
                try {
                    job(connection());
                } catch (...) {
                    error = std::current_exception();
                }
            });
            if (error)
                std::rethrow_exception(error);
        } else {
            std::optional<R> result;
            co_await JobAwaiter(this, [&] {
                try {
                    result.emplace(job(connection()));
                } catch (...) {
                    error = std::current_exception();
                }
            });
            if (error)
                std::rethrow_exception(error);
            co_return std::move(*result);
        }
    }

    // Runs `job` as one transaction on the worker: committed when it returns,
    // rolled back when it throws. Transactions opened inside it (on the
    // connection) are savepoints, so stores compose.
    template <class F> auto transaction(F job) -> QCoro::Task<std::invoke_result_t<F &, SqliteConnection &>>
    {
        return run(
            [job = std::move(job)](SqliteConnection &c) mutable { return c.transaction([&] { return job(c); }); });
    }

    // The connection, for code that runs inside a job on the worker only.
    SqliteConnection &connection();
    bool isWorkerThread() const { return QThread::currentThread() == m_thread.get(); }

    // Posts a job whose failure nobody awaits: it goes to the uncaught-error hook.
    void runDetachedJob(std::function<void(SqliteConnection &)> job);

    ControlBoardDao &controlBoardDao();
    ControlBoardModelDao &controlBoardModelDao();
    GatewayDao &gatewayDao();
    MemoryDao &memoryDao();
    MemoryTypeDao &memoryTypeDao();
    RemoteDao &remoteDao();
    RemoteButtonDao &remoteButtonDao();
    UserDao &userDao();
    FileDao &fileDao();

private:
    // A caller suspended until its job's answer comes back.
    struct Waiter {
        quint64 id;
        std::coroutine_handle<> handle;
        bool closed = false;
    };

    class JobAwaiter {
    public:
        JobAwaiter(AppDatabase *db, std::function<void()> job) : m_db(db), m_job(std::move(job)) {}
        bool await_ready() const noexcept { return m_db->m_closed; }
        void await_suspend(std::coroutine_handle<> handle);
        void await_resume() const;

    private:
        AppDatabase *m_db;
        std::function<void()> m_job;
        std::shared_ptr<Waiter> m_waiter;
    };

    void openIfNeeded();
    void reopenIfWritableAgain();
    template <class Dao> Dao &dao(std::unique_ptr<Dao> &slot, std::once_flag &flag);

    const QString m_path;
    const int m_schemaVersion;
    const QString m_adoptFrom;
    QString m_takenOverBy;
    std::unique_ptr<QThread> m_thread;
    // Lives on the worker thread.
    std::unique_ptr<DatabaseMailbox> m_toWorker;
    DatabaseMailbox m_toCaller;
    // Caller-side state, by call order: the answers still on their way.
    std::map<quint64, std::shared_ptr<Waiter>> m_waiters;
    quint64 m_nextWaiter = 0;
    bool m_closed = false;
    // Worker-side state: touched only on the worker thread.
    std::unique_ptr<SqliteConnection> m_connection;
    // SQLite opened the file for reading only: the system would not let it write.
    bool m_openedReadOnly = false;
    std::exception_ptr m_openError;

    std::once_flag m_controlBoardDaoOnce, m_controlBoardModelDaoOnce, m_gatewayDaoOnce, m_memoryDaoOnce,
        m_memoryTypeDaoOnce, m_remoteDaoOnce, m_remoteButtonDaoOnce, m_userDaoOnce, m_fileDaoOnce;
    std::unique_ptr<ControlBoardDao> m_controlBoardDao;
    std::unique_ptr<ControlBoardModelDao> m_controlBoardModelDao;
    std::unique_ptr<GatewayDao> m_gatewayDao;
    std::unique_ptr<MemoryDao> m_memoryDao;
    std::unique_ptr<MemoryTypeDao> m_memoryTypeDao;
    std::unique_ptr<RemoteDao> m_remoteDao;
    std::unique_ptr<RemoteButtonDao> m_remoteButtonDao;
    std::unique_ptr<UserDao> m_userDao;
    std::unique_ptr<FileDao> m_fileDao;
};

} // namespace kelvora
