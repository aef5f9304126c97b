/*
 * Builds a test fixture that starts a keychain and a cloud double, registers the app's services
 * over a temporary SQLite file, and wires a SyncService to those services. It then seeds the cloud
 * with one user, one memory type and one board model. Free helpers build cloud JSON records from
 * the shared fixtures with chosen fields overridden. The fixture's helpers read and write the
 * database through onWorker. signIn fills userId and typeId, which saveMemory and the uploads
 * depend on, so it must run before them.
 */
#pragma once

#include <gtest/gtest.h>

#include <chrono>

#include <QJsonArray>

#include "core/database/app_database.h"
#include "core/platform/secure_store.h"
#include "core/storage/secure_storage_service.h"
#include "models/record_fixtures.h"
#include "services/app_service.h"
#include "services/control_board_entry_service.h"
#include "services/control_board_model_service.h"
#include "services/firmware_service.h"
#include "services/memory_service.h"
#include "services/memory_type_service.h"
#include "services/remote_button_service.h"
#include "services/remote_service.h"
#include "services/sync_service.h"
#include "services/user_service.h"
#include "support/cloud_double.h"
#include "support/database_support.h"
#include "support/english_texts.h"
#include "support/json_support.h"
#include "support/run_task.h"
#include "support/test_fixture.h"

namespace kelvora::test {

// A signed-in user, the database file, every service of a full run and the
// cloud double holding the user, a memory type and a board model.

inline QString isoAt(qint64 shiftSeconds)
{
    // shiftSeconds may be negative. isoAt(5) gives a UTC time five seconds after now, so a cloud
    // record stamped with it is newer than any time taken from this clock before the call.
    return QDateTime::currentDateTimeUtc().addSecs(shiftSeconds).toString(Qt::ISODateWithMs);
}

inline QJsonObject button(const QString &documentId, int order, int channel)
{
    // Only documentId, order and channel are replaced; every other field keeps the value of
    // kButtonJson.
    return changed(jsonObject(test::kButtonJson), {{"documentId", documentId}, {"order", order}, {"channel", channel}});
}

inline QJsonObject remote(const QString &documentId, const QString &code, const QJsonArray &buttons)
{
    // The name follows the code, so remote(id, "300", ...) is named "R 300", the same name
    // saveMemory gives a local remote of that code.
    return changed(jsonObject(test::remoteJson()),
                   {{"documentId", documentId}, {"code", code}, {"name", "R " + code}, {"remoteButtons", buttons}});
}

inline QJsonObject memory(const QString &documentId, const QString &name, const QJsonArray &remotes,
                          const QString &updatedAt)
{
    return changed(jsonObject(test::memoryJson()),
                   {{"documentId", documentId}, {"name", name}, {"remotes", remotes}, {"updatedAt", updatedAt}});
}

inline QJsonObject model(const QString &code)
{
    // The document id is derived from the code: model("12.3") gets "m12.3". The timestamps are
    // fixed, so a seeded model never looks newer than a pull.
    return changed(jsonObject(test::modelJson()), {{"documentId", "m" + code},
                                                   {"externalCode", code},
                                                   {"createdAt", "2024-05-01T08:00:00.000Z"},
                                                   {"updatedAt", "2024-05-01T08:00:00.000Z"}});
}

inline QJsonObject entry(const QString &documentId, const QString &name)
{
    return changed(jsonObject(test::entryJson()), {{"documentId", documentId}, {"name", name}});
}

// "METHOD path" of each request, list queries shown by their page.
inline QStringList journal(const CloudDouble &cloud)
{
    QStringList lines;
    for (const CloudRequest &request : cloud.requests()) {
        // The method is raw bytes and is read as Latin-1 before being joined with the path.
        QString line = QString::fromLatin1(request.method) + u' ' + request.path;
        // Of the query, only the offset is kept. Pages of one list therefore differ only by their
        // "?offset=" suffix, and a request without an offset shows its bare path.
        if (request.query.hasQueryItem(QStringLiteral("offset")))
            line += QStringLiteral("?offset=") + request.queryValue(QStringLiteral("offset"));
        lines.append(line);
    }
    return lines;
}

class SyncServiceTest : public test::KelvoraTest {
protected:
    void SetUp() override
    {
        KelvoraTest::SetUp();
        // A failed ASSERT ends SetUp early. The cloud must be running before registerAppServices,
        // which takes its baseUrl.
        ASSERT_TRUE(startKeychain());
        ASSERT_TRUE(cloud.start());
        ASSERT_TRUE(registerAppServices(
            {.databasePath = tempPath(QStringLiteral("sync.sqlite")), .cloudBaseUrl = cloud.baseUrl()}));
        // No sign-in source is given, so this service follows no session. Tests that need one
        // build their own with makeSync.
        sync = makeSync(nullptr);

        // The seed comes after registration, so the cloud double already serves at the URL the
        // services were given.
        cloud.state().seed(QJsonObject{
            {"users", QJsonArray{jsonObject(test::kUserJson)}},
            {"currentUser", "u3"},
            {"memoryTypes", QJsonArray{jsonObject(test::kMemoryTypeJson)}},
            {"controlBoardModels", QJsonArray{model("12.3")}},
        });
    }

    void TearDown() override
    {
        // The sync service is dropped first because it holds references to the located services
        // and the database that the base teardown winds down.
        sync.reset();
        KelvoraTest::TearDown();
    }

    // Over the registered services, following the given sign-in (none: null),
    // on the test's clock.
    std::unique_ptr<SyncService> makeSync(AuthStatusSource *session)
    {
        ServiceLocator &locator = serviceLocator();
        return std::make_unique<SyncService>(SyncService::Services{
            .memoryTypes = locator.get<MemoryTypeService>(),
            .remotes = locator.get<RemoteService>(),
            .controlBoardModels = locator.get<ControlBoardModelService>(),
            .memories = locator.get<MemoryService>(),
            .controlBoardEntries = locator.get<ControlBoardEntryService>(),
            .users = locator.get<UserService>(),
            .firmware = locator.get<FirmwareService>(),
            .app = locator.get<AppService>(),
            .session = session,
            .database = &locator.get<AppDatabase>(),
            .clock = [this] { return QDateTime::currentDateTimeUtc().addSecs(clockAhead.count()); }});
    }

    static AppDatabase &db() { return serviceLocator().get<AppDatabase>(); }
    static MemoryService &memories() { return serviceLocator().get<MemoryService>(); }

    static qint64 sql(const QString &query)
    {
        // The query is captured by value because the lambda runs on the database's worker rather
        // than the caller's thread.
        return onWorker(db(), [query](SqliteConnection &c) { return test::scalar(c, query); });
    }
    static QStringList column(const QString &query)
    {
        return onWorker(db(), [query](SqliteConnection &c) {
            SqlQuery rows(c, query);
            QStringList values;
            // A NULL cell reads as the text "null", so whole columns compare as plain string
            // lists.
            while (rows.next())
                values.append(rows.row().isNull(0) ? QStringLiteral("null") : rows.row().text(0));
            return values;
        });
    }
    static void exec(const QString &statement)
    {
        onWorker(db(), [statement](SqliteConnection &c) {
            c.exec(statement);
            return 0;
        });
    }

    // No memory, remote or board entry here or on the cloud: each case of a
    // table starts from nothing.
    void clearMemoriesAndEntries()
    {
        // The button and relation rows are deleted before the memory, remote and entry rows they
        // link.
        exec(QStringLiteral("DELETE FROM remote_button; DELETE FROM memory_remote_relation; DELETE FROM memory; "
                            "DELETE FROM remote; DELETE FROM control_board_entry_user_relation; DELETE FROM "
                            "control_board_entry_model_relation; DELETE FROM control_board_entry"));
        cloud.state().memories.clear();
        cloud.state().remotes.clear();
        cloud.state().controlBoardEntries.clear();
    }

    // Ada is signed in; with `hasCloud` her rows are uploaded.
    void signIn(bool hasCloud = true)
    {
        // The cloud's seeded user and the locally pulled copy get the same hasCloud flag, so the
        // two sides agree on whether rows go up.
        cloud.state().users[0].insert("hasCloud", hasCloud);
        // pullOne returns the local row id. The ids kept here become the owner and type of later
        // saves.
        userId = runTask(serviceLocator().get<UserService>().pullOne(
            UserApiDTO::fromJson(changed(jsonObject(test::kUserJson), {{"hasCloud", hasCloud}}))));
        typeId = runTask(serviceLocator().get<MemoryTypeService>().pullOne(
            MemoryTypeApiDTO::fromJson(jsonObject(test::kMemoryTypeJson))));
        runTask(serviceLocator().get<AppService>().setCurrentUserEmail(QStringLiteral("ada@example.com")));
    }

    // A memory saved here, with remotes of these codes, each with one button.
    qint64 saveMemory(const QString &name, const QStringList &codes, std::optional<qint64> owner = std::nullopt)
    {
        Memory local;
        local.name = name;
        local.memoryType.id = typeId;
        // With no owner given, the signed-in userId is used. Before signIn that id is still 0.
        local.user.id = owner.value_or(userId);
        QList<Remote> remotes;
        for (const QString &code : codes) {
            Remote r;
            r.name = QStringLiteral("R ") + code;
            r.code = code;
            r.counter = QStringLiteral("1");
            RemoteButton b;
            b.order = 1;
            b.channel = 2;
            // Each remote gets exactly one button, order 1 and channel 2, so a saved remote of
            // code 300 later shows as "300:1/2".
            r.remoteButtons = QList<RemoteButton>{b};
            remotes.append(r);
        }
        local.remotes = remotes;
        return runTask(memories().create(local));
    }

    // A board entry saved here, owned by the signed-in user, on the seeded model.
    qint64 saveEntry(const QString &name)
    {
        // The seeded model is pulled first so that the entry's externalCode "12.3" names a model
        // that exists locally.
        runTask(serviceLocator().get<ControlBoardModelService>().pullOne(
            ControlBoardModelApiDTO::fromJson(cloud.state().controlBoardModels[0])));
        ControlBoardEntry made;
        made.name = name;
        made.address = QStringLiteral("AA:BB");
        made.controlBoardModel.externalCode = QStringLiteral("12.3");
        made.configuration = QStringLiteral("{}");
        made.firmwareVersion = QStringLiteral("3.1");
        return runTask(serviceLocator().get<ControlBoardEntryService>().create(made));
    }

    // Signed in with the cloud flag: a memory "Garage" with remote 300 and,
    // when asked for, a board entry "Villa gate", saved here and uploaded by one run.
    void uploadSaved(qint64 &memoryId, qint64 *entryId = nullptr)
    {
        signIn();
        // Giving the memory type a cloud document id marks it as known to the cloud. This runs
        // after signIn, which is what pulled the type.
        exec(QStringLiteral("UPDATE memory_type SET server_document_id = 't1'"));
        memoryId = saveMemory("Garage", {"300"});
        if (entryId)
            *entryId = saveEntry("Villa gate");
        runTask(sync->syncAll());
        // A failed ASSERT returns from this helper only, not from the calling test.
        ASSERT_EQ(cloud.state().memories.size(), 1);
        ASSERT_EQ(cloud.state().controlBoardEntries.size(), entryId ? 1 : 0);
    }

    // New addresses of a memory and a board entry, saved here.
    void readdress(qint64 memoryId, const QString &memoryAddress, qint64 entryId, const QString &entryAddress)
    {
        Memory memory = runTask(memories().findOne(memoryId));
        memory.address = memoryAddress;
        runTask(memories().update(memory, true));
        ControlBoardEntryService &entries = serviceLocator().get<ControlBoardEntryService>();
        ControlBoardEntry entry = runTask(entries.findOne(entryId));
        entry.address = entryAddress;
        runTask(entries.update(entry));
    }

    void renameEntry(qint64 id, const QString &name)
    {
        ControlBoardEntryService &entries = serviceLocator().get<ControlBoardEntryService>();
        ControlBoardEntry edited = runTask(entries.findOne(id));
        edited.name = name;
        runTask(entries.update(edited));
    }

    void renameMemory(qint64 id, const QString &name)
    {
        Memory edited = runTask(memories().findOne(id));
        edited.name = name;
        runTask(memories().update(edited, true));
    }

    CloudDouble cloud;
    std::unique_ptr<SyncService> sync;
    // How far the runs' clock is ahead of this machine's: a later run without waiting.
    std::chrono::seconds clockAhead{0};
    // Both ids stay 0 until signIn sets them.
    qint64 userId = 0;
    qint64 typeId = 0;
};

// Signed in with the cloud flag, the memory type known to the cloud, and the
// report's texts in English.
class SignedInSyncTest : public SyncServiceTest {
protected:
    void SetUp() override
    {
        SyncServiceTest::SetUp();
        englishTexts.use();
        signIn();
        // Same order as uploadSaved: the type is pulled by signIn first, then gets its cloud id.
        exec(QStringLiteral("UPDATE memory_type SET server_document_id = 't1'"));
    }
    void TearDown() override
    {
        // The English texts are restored before the base teardown, in the reverse order of SetUp.
        englishTexts.restore();
        SyncServiceTest::TearDown();
    }

    EnglishTexts englishTexts;
};

} // namespace kelvora::test
