/*
 * Builds a second client machine for sync tests, with its own database file and entity services,
 * sharing the service locator's ApiClient and AppService but running on a clock of its own. The
 * constructor wires every service into one SyncService and stores the test user in the new file.
 * Tests then drive the machine through sync() and inspect its file through sql(), exec() and
 * column(), each of which runs its statement on the database's worker through test::onWorker.
 */
#pragma once

#include "core/network/api_client.h"
#include "services/sync_fixture.h"

namespace kelvora::test {

// The technician's second machine: a database file and services of its own,
// the same account, the same cloud, and a clock of its own.
class OtherMachine {
public:
    // Members are built in declaration order, so m_db comes before the services that take it and
    // m_sync, declared last, comes after every service it is handed.
    explicit OtherMachine(const QString &path, const MachineClock &clock = systemClock())
        : m_db(std::make_shared<AppDatabase>(path)), m_client(serviceLocator().getShared<ApiClient>()),
          m_app(serviceLocator().getShared<AppService>()), m_types(m_db, m_client, clock),
          m_remotes(m_db, m_client, clock), m_models(m_db, m_client, clock), m_memories(m_db, m_client, clock),
          m_entries(m_db, m_client, m_app, BuildVariant::current, clock), m_users(m_db, m_client, m_app),
          m_firmware(m_db, m_client), m_sync(SyncService::Services{.memoryTypes = m_types,
                                                                   .remotes = m_remotes,
                                                                   .controlBoardModels = m_models,
                                                                   .memories = m_memories,
                                                                   .controlBoardEntries = m_entries,
                                                                   .users = m_users,
                                                                   .firmware = m_firmware,
                                                                   .app = *m_app,
                                                                   .database = m_db.get()})
    {
        // Pulls the shared test user, with hasCloud forced true, into this machine's file, so it
        // syncs under the same account as the main machine.
        runTask(m_users.pullOne(UserApiDTO::fromJson(changed(jsonObject(test::kUserJson), {{"hasCloud", true}}))));
    }

    MemoryService &memories() { return m_memories; }
    ControlBoardEntryService &entries() { return m_entries; }
    // Blocks until a whole syncAll run finishes and returns its report.
    SyncReport sync() { return runTask(m_sync.syncAll()); }
    qint64 sql(const QString &query)
    {
        // Returns the value test::scalar reads for the query, e.g. the n of a SELECT COUNT(*).
        return test::onWorker(*m_db, [query](SqliteConnection &c) { return test::scalar(c, query); });
    }
    void exec(const QString &statement)
    {
        test::onWorker(*m_db, [statement](SqliteConnection &c) {
            c.exec(statement);
            // The lambda returns 0 only so onWorker has a result to give back; the value is
            // dropped.
            return 0;
        });
    }
    QStringList column(const QString &query)
    {
        return test::onWorker(*m_db, [query](SqliteConnection &c) {
            SqlQuery rows(c, query);
            QStringList values;
            while (rows.next())
                values.append(rows.row().isNull(0) ? QStringLiteral("null") : rows.row().text(0));
            return values;
        });
    }

private:
    std::shared_ptr<AppDatabase> m_db;
    std::shared_ptr<ApiClient> m_client;
    std::shared_ptr<AppService> m_app;
    MemoryTypeService m_types;
    RemoteService m_remotes;
    ControlBoardModelService m_models;
    MemoryService m_memories;
    ControlBoardEntryService m_entries;
    UserService m_users;
    FirmwareService m_firmware;
    SyncService m_sync;
};

} // namespace kelvora::test
