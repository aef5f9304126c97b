/*
 * Tests how the offline repositories write server records into the local SQLite database. They
 * cover which columns an insert sets, which columns an update changes while pending local edits
 * stay, and how unknown records or clashes on unique columns fail without changing rows. They also
 * cover the pull watermark and the server sync date stored in sync_status. The fixture opens a
 * fresh AppDatabase per test and seeds two memory types and one user, so memory records can point
 * at ids 1 and 2. Each check runs inside onWorker jobs, where repository calls take the
 * AppDatabase and reads use the job's connection. Rows are compared as JSON objects from readRow,
 * keyed by field name.
 */
#include <gtest/gtest.h>

#include <functional>

#include <QJsonArray>
#include <QSet>

#include "core/database/app_database.h"
#include "core/database/daos/control_board_model_dao.h"
#include "core/database/daos/dao_base.h"
#include "core/database/daos/memory_dao.h"
#include "core/database/daos/remote_dao.h"
#include "core/database/tables/table_writer.h"
#include "core/exceptions/failures/db_failures.h"
#include "models/record_fixtures.h"
#include "repositories/control_board_entry_repository/control_board_entry_offline_repository.h"
#include "repositories/control_board_model_repository/control_board_model_offline_repository.h"
#include "repositories/gateway_repository/gateway_offline_repository.h"
#include "repositories/memory_repository/memory_offline_repository.h"
#include "repositories/memory_type_repository/memory_type_offline_repository.h"
#include "repositories/remote_button_repository/remote_button_repository.h"
#include "repositories/remote_repository/remote_offline_repository.h"
#include "repositories/user_repository/user_offline_repository.h"
#include "support/database_support.h"
#include "support/json_support.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

using test::differingColumns;
using test::jsonObject;
using test::onWorker;
using test::readRow;
using test::scalar;

// Dates as the row records write them in JSON: milliseconds of whole seconds.
qint64 ms(const char *iso)
{
    // Truncates to whole seconds before multiplying. For example, "2024-05-02T09:30:00.250Z" would
    // give the same value as ":00Z", which is why the user case adds 250 by hand.
    return QDateTime::fromString(QLatin1String(iso), Qt::ISODateWithMs).toSecsSinceEpoch() * 1000;
}

using test::changed;

// What each store writes from a server record: the columns an insert takes
// (the others keep their defaults) and the columns an update changes.
struct ServerCase {
    // Label passed to SCOPED_TRACE, so a failing expectation names the store it came from.
    const char *store;
    // Table name spliced into the raw UPDATE and COUNT statements.
    const char *table;
    // Inserts the case's record and returns the new local row id.
    std::function<qint64(AppDatabase &)> create;
    // Expected subset of the inserted row; keys not listed are not checked.
    QJsonObject inserted;
    // Local state before the update, so that kept columns show.
    const char *localEdits;
    // Applies the changed record and must return the same row id as the insert.
    std::function<qint64(AppDatabase &)> update;
    // Compared as a whole list against differingColumns, so it must name exactly the changed
    // fields, in the order that function yields them.
    QStringList updatedColumns;
    // Values the row must hold after the update, including ones the update must leave alone.
    QJsonObject updated;
    // Reads the row with the given id as JSON; each case uses readRow for its own data type.
    std::function<QJsonObject(SqliteConnection &, qint64)> read;
};

class ServerRecordsTest : public test::KelvoraTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first, because tempPath below depends on the fixture's state.
        KelvoraTest::SetUp();
        db = std::make_unique<AppDatabase>(tempPath(QStringLiteral("server.sqlite")));
        onWorker(*db, [](SqliteConnection &c) {
            // The two memory types get ids 1 and 2, which the memory case uses as its type before
            // and after the update.
            insertRow(c, MemoryTypeCompanion::insert(30, QStringLiteral("local-30")));
            insertRow(c, MemoryTypeCompanion::insert(60, QStringLiteral("local-60")));
            insertRow(c, UserCompanion::insert("o@x.io", "Owner", "One", "o@x.io", Role::technician));
            return 0;
        });
    }
    // Rebuilt for each test on its own temp file, so row ids start fresh in every test.
    std::unique_ptr<AppDatabase> db;
};

TEST_F(ServerRecordsTest, InsertsAndUpdatesWriteTheirOwnColumnsOnly)
{
    // Each "B" record below changes fields of its base record, so the update shows which incoming
    // fields are written and which are ignored.
    const QJsonObject entry = jsonObject(test::entryJson());
    const QJsonObject entryB = changed(entry, {{"id", 99},
                                               {"name", "New name"},
                                               {"address", "New address"},
                                               {"createdAt", "2025-01-01T00:00:00.000Z"},
                                               {"updatedAt", "2025-02-01T00:00:00.000Z"},
                                               {"isDeleted", true},
                                               {"configuration", "server config"},
                                               {"firmwareVersion", "9.9"}});
    const QJsonObject model = jsonObject(test::modelJson());
    QJsonObject settingsB = model.value("settings").toObject();
    settingsB["enginesNumber"] = 1;
    const QJsonObject modelB = changed(model, {{"id", 10}, {"name", "Gate 3"}, {"settings", settingsB}});
    const QJsonObject user = jsonObject(test::kUserJson);
    const QJsonObject userB = changed(user, {{"id", 4},
                                             {"documentId", "u4"},
                                             {"username", "bea"},
                                             {"active", false},
                                             {"firstname", "Bea"},
                                             {"lastname", "Neri"},
                                             {"role", "technician"},
                                             {"hasCloud", false},
                                             {"createdAt", "2025-01-01T00:00:00.000Z"},
                                             {"updatedAt", "2025-02-01T00:00:00.000Z"}});
    const QJsonObject gateway = jsonObject(test::kGatewayJson);
    QJsonObject otherModel = gateway.value("controlBoardModel").toObject();
    // The update expects the gateway's controlBoardModel to become 12, while the insert left it
    // null.
    otherModel["id"] = 12;
    // A document id that changed on the server: gateways are matched by their gateway id.
    const QJsonObject gatewayB = changed(gateway, {{"id", 6},
                                                   {"documentId", "g6"},
                                                   {"controlBoardModel", otherModel},
                                                   {"createdAt", "2025-01-01T00:00:00.000Z"},
                                                   {"updatedAt", "2025-02-01T00:00:00.000Z"}});
    const QJsonObject memory = jsonObject(test::memoryJson());
    const QJsonObject memoryB = changed(memory, {{"id", 12},
                                                 {"name", "Server name"},
                                                 {"address", "Elsewhere"},
                                                 {"isBlocked", false},
                                                 {"createdAt", "2025-01-01T00:00:00.000Z"},
                                                 {"updatedAt", "2025-02-01T00:00:00.000Z"}});
    const QJsonObject type = jsonObject(test::kMemoryTypeJson);
    const QJsonObject typeB = changed(type, {{"id", 2},
                                             {"size", 60},
                                             {"type", "M60"},
                                             {"createdAt", "2025-01-01T00:00:00.000Z"},
                                             {"updatedAt", "2025-02-01T00:00:00.000Z"}});
    const QJsonObject remote = jsonObject(test::remoteJson());
    const QJsonObject remoteB = changed(remote, {{"id", 41},
                                                 {"name", "Red"},
                                                 {"code", "999"},
                                                 {"counter", "1"},
                                                 {"type", "virtual"},
                                                 {"updatedAt", "2025-02-01T00:00:00.000Z"}});

    // The user case expects serverId to stay null and username to stay unchanged, although userB
    // sends a new id and username. The remote case expects code to keep its inserted value,
    // although remoteB sends "999".
    const std::vector<ServerCase> cases{
        {"board entry",
         "control_board_entry",
         [&](AppDatabase &d) {
             return ControlBoardEntryOfflineRepository::createFromServer(d, ControlBoardEntryApiDTO::fromJson(entry));
         },
         {{"serverId", 21},
          {"serverDocumentId", "e21"},
          {"createdAtServer", ms("2024-05-01T08:00:00Z")},
          {"updatedAtServer", ms("2024-06-01T08:00:00Z")},
          {"isDeleted", false},
          {"toExport", false},
          {"name", "Villa gate"},
          {"address", "Via Roma 1"},
          {"firmwareVersion", "3.1"}},
         // no pending local edit: the server's record holds, the local configuration stays
         "is_deleted = 0, to_export = 0, configuration = 'local config'",
         [&](AppDatabase &d) {
             // entryB also carries a new createdAt, configuration and firmware version, yet only
             // address, isDeleted, name and updatedAtServer change. The local configuration and
             // firmware 3.1 survive.
             return ControlBoardEntryOfflineRepository::updateFromServer(d, ControlBoardEntryApiDTO::fromJson(entryB));
         },
         {"address", "isDeleted", "name", "updatedAtServer"},
         {{"configuration", "local config"}, {"firmwareVersion", "3.1"}, {"toExport", false}},
         readRow<ControlBoardEntryData>},
        {"board model",
         "control_board_model",
         [&](AppDatabase &d) {
             // This model record yields null server times. On update, serverId stays 9 even though
             // modelB sends id 10.
             return ControlBoardModelOfflineRepository::createFromServer(d, ControlBoardModelApiDTO::fromJson(model));
         },
         {{"serverId", 9},
          {"serverDocumentId", "m9"},
          {"externalCode", "12.3"},
          {"name", "Gate 2"},
          {"createdAtServer", QJsonValue::Null},
          {"updatedAtServer", QJsonValue::Null},
          {"isDeleted", false},
          {"toExport", false}},
         "is_deleted = 1",
         [&](AppDatabase &d) {
             return ControlBoardModelOfflineRepository::updateFromServer(d, ControlBoardModelApiDTO::fromJson(modelB));
         },
         {"isDeleted", "name", "settings"},
         {{"serverId", 9}},
         readRow<ControlBoardModelData>},
        {"user",
         "user",
         [&](AppDatabase &d) { return UserOfflineRepository::createFromServer(d, UserApiDTO::fromJson(user)); },
         {{"serverId", QJsonValue::Null},
          {"serverDocumentId", "u3"},
          {"username", "ada@example.com"},
          {"active", false},
          {"email", "ada@example.com"},
          {"role", "administrator"},
          {"hasCloud", true},
          {"createdAtServer", ms("2024-05-01T08:00:00Z")},
          {"updatedAtServer", ms("2024-05-02T09:30:00Z") + 250}, // the fraction is kept
          {"isDeleted", false},
          {"toExport", false}},
         "is_deleted = 1",
         [&](AppDatabase &d) { return UserOfflineRepository::updateFromServer(d, UserApiDTO::fromJson(userB)); },
         {"firstname", "hasCloud", "isDeleted", "lastname", "role", "updatedAtServer"},
         {{"role", "technician"}, {"username", "ada@example.com"}},
         readRow<UserData>},
        {"gateway",
         "gateways",
         [&](AppDatabase &d) {
             // The insert stores serverId 5, document id g5 and a null model link. The update is
             // matched by gatewayId, so document id g6 and id 6 are not written over the stored
             // ones.
             return GatewayOfflineRepository::createFromServer(d, GatewayRelationApiDTO::fromJson(gateway));
         },
         {{"serverId", 5},
          {"serverDocumentId", "g5"},
          {"gatewayId", "GW-0005"},
          {"controlBoardModel", QJsonValue::Null},
          {"createdAtServer", ms("2024-05-01T08:00:00Z")},
          {"isDeleted", false},
          {"toExport", false}},
         "is_deleted = 1",
         [&](AppDatabase &d) {
             return GatewayOfflineRepository::updateFromServer(d, GatewayRelationApiDTO::fromJson(gatewayB));
         },
         {"controlBoardModel", "isDeleted", "updatedAtServer"},
         {{"controlBoardModel", 12}, {"serverDocumentId", "g5"}, {"serverId", 5}},
         readRow<Gateway>},
        {"memory",
         "memory",
         [&](AppDatabase &d) {
             // The two trailing ids end up as memoryType 1 and user 1 in the expected row.
             return MemoryOfflineRepository::createFromServer(d, MemoryApiDTO::fromJson(memory), 1, 1);
         },
         // the receiver's lock comes with the record
         {{"serverId", 11},
          {"serverDocumentId", "mem11"},
          {"name", "Garage"},
          {"address", "Via Po 2"},
          {"memoryType", 1},
          {"user", 1},
          {"isBlocked", true},
          {"isDeleted", false},
          {"toExport", false},
          {"createdAtServer", ms("2024-05-01T08:00:00Z")}},
         "is_deleted = 1, to_export = 1, name = 'Local name', is_blocked = 1",
         [&](AppDatabase &d) {
             // The local row has to_export = 1, so the update writes nothing: the expected change
             // list is empty, and memoryType stays 1 despite the 2 passed here.
             return MemoryOfflineRepository::updateFromServer(d, MemoryApiDTO::fromJson(memoryB), 2);
         },
         // a pending local edit (a delete too) keeps its values, its type and its mark
         {},
         {{"name", "Local name"}, {"memoryType", 1}, {"toExport", true}, {"isDeleted", true}},
         readRow<MemoryData>},
        {"memory type",
         "memory_type",
         [&](AppDatabase &d) {
             // The server row is expected to be the only one in memory_type with a server document
             // id, although SetUp seeded two local types.
             return MemoryTypeOfflineRepository::createFromServer(d, MemoryTypeApiDTO::fromJson(type));
         },
         {{"serverId", 1},
          {"serverDocumentId", "t1"},
          {"size", 30},
          {"type", "M30"},
          {"isDeleted", false},
          {"toExport", false},
          {"updatedAtServer", ms("2024-05-01T08:00:00Z")}},
         "is_deleted = 1, to_export = 1",
         [&](AppDatabase &d) {
             // The update writes size, type and updatedAtServer but keeps isDeleted = 1 and
             // serverId 1, although typeB sends id 2. Since toExport is not in the change list,
             // the local mark also stays.
             return MemoryTypeOfflineRepository::updateFromServer(d, MemoryTypeApiDTO::fromJson(typeB));
         },
         {"size", "type", "updatedAtServer"},
         {{"serverId", 1}, {"isDeleted", true}},
         readRow<MemoryTypeData>},
        {"remote",
         "remote",
         [&](AppDatabase &d) { return RemoteOfflineRepository::createFromServer(d, RemoteApiDTO::fromJson(remote)); },
         {{"serverId", 40},
          {"serverDocumentId", "r40"},
          {"name", "Blue"},
          {"code", "1193046"},
          {"counter", "513"},
          {"type", "physical"},
          {"createdAtServer", QJsonValue::Null},
          {"updatedAtServer", QJsonValue::Null},
          {"isDeleted", false},
          {"toExport", false}},
         "is_deleted = 1, to_export = 1",
         [&](AppDatabase &d) { return RemoteOfflineRepository::updateFromServer(d, RemoteApiDTO::fromJson(remoteB)); },
         {"counter", "name", "type"},
         {{"code", "1193046"}, {"counter", "1"}, {"type", "virtual"}},
         readRow<RemoteData>},
    };

    for (const ServerCase &c : cases) {
        SCOPED_TRACE(c.store);
        // Whole seconds taken before the insert, so the millisecond local time below can be
        // checked with before * 1000.
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        // The create runs inside the same worker job that reads the row back, and the id and the
        // row are returned together as a pair.
        const auto created = onWorker(*db, [&](SqliteConnection &conn) {
            const qint64 newId = c.create(*db);
            return std::pair(newId, c.read(conn, newId));
        });
        const qint64 id = created.first;
        const QJsonObject &inserted = created.second;
        for (auto it = c.inserted.begin(); it != c.inserted.end(); ++it)
            EXPECT_EQ(inserted.value(it.key()), it.value()) << "insert: " << it.key().toStdString();
        // Both local times are the insert time.
        EXPECT_EQ(inserted.value("createdAtLocal"), inserted.value("updatedAtLocal"));
        // Local times are in milliseconds, hence the factor 1000.
        EXPECT_GE(inserted.value("createdAtLocal").toInteger(), before * 1000);

        // Sets both local times to a fixed 1000 and applies the case's local edits. The row read
        // right after that is the baseline the update is compared against.
        const auto outcome = onWorker(*db, [&](SqliteConnection &conn) {
            // The table and edit text come from the case table and are spliced into the SQL; only
            // the id is bound.
            SqlQuery(conn, QStringLiteral("UPDATE \"%1\" SET created_at_local = 1000, updated_at_local = 1000, %2 "
                                          "WHERE id = ?")
                               .arg(QLatin1String(c.table), QLatin1String(c.localEdits)))
                .bindAll(id)
                .execute();
            const QJsonObject local = c.read(conn, id);
            const qint64 resultId = c.update(*db);
            // Returns the update's id, the row before the update and the row after it, all read on
            // the same connection.
            return std::tuple(resultId, local, c.read(conn, id));
        });
        const auto &[updatedId, edited, updated] = outcome;
        EXPECT_EQ(updatedId, id);
        // For the entry case this list is {"address", "isDeleted", "name", "updatedAtServer"}; any
        // other changed field fails the test.
        EXPECT_EQ(differingColumns(edited, updated), c.updatedColumns);
        for (auto it = c.updated.begin(); it != c.updated.end(); ++it)
            EXPECT_EQ(updated.value(it.key()), it.value()) << "update: " << it.key().toStdString();
        // Exactly one row with a server document id must remain, so a matching update never adds a
        // second row.
        EXPECT_EQ(onWorker(*db,
                           [&](SqliteConnection &conn) {
                               return scalar(
                                   conn, QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE server_document_id IS NOT "
                                                        "NULL")
                                             .arg(QLatin1String(c.table)));
                           }),
                  1)
            << "updated in place, never inserted again";
    }
}

TEST_F(ServerRecordsTest, OptionalServerValuesAndButtons)
{
    // A memory record with a null address and a remote record with a null counter test how absent
    // optional server values are stored.
    QJsonObject memory = jsonObject(test::memoryJson());
    memory["address"] = QJsonValue::Null;
    QJsonObject remote = jsonObject(test::remoteJson());
    remote["counter"] = QJsonValue::Null;
    const RemoteButtonApiDTO button = RemoteButtonApiDTO::fromJson(jsonObject(test::kButtonJson));
    onWorker(*db, [&](SqliteConnection &c) {
        const qint64 memoryId = MemoryOfflineRepository::createFromServer(*db, MemoryApiDTO::fromJson(memory), 1, 1);
        EXPECT_TRUE(readRow<MemoryData>(c, memoryId).value("address").isNull());
        // An update without an address keeps the stored one.
        SqlQuery(c, QStringLiteral("UPDATE memory SET address = 'kept' WHERE id = ?")).bindAll(memoryId).execute();
        // The same record with a null address is applied to the row that now holds 'kept'.
        MemoryOfflineRepository::updateFromServer(*db, MemoryApiDTO::fromJson(memory), 1);
        EXPECT_EQ(readRow<MemoryData>(c, memoryId).value("address"), QStringLiteral("kept"));

        const qint64 remoteId = RemoteOfflineRepository::createFromServer(*db, RemoteApiDTO::fromJson(remote));
        EXPECT_TRUE(readRow<RemoteData>(c, remoteId).value("counter").isNull()) << "a server remote without counter";
        // A remote from the server has no server times: its record answers the insert time.
        const auto record = RemoteOfflineRepository::findOne(*db, remoteId);
        if (record) {
            EXPECT_EQ(record->createdAt().toDateTime().toMSecsSinceEpoch(),
                      readRow<RemoteData>(c, remoteId).value("createdAtLocal").toInteger());
        } else {
            ADD_FAILURE() << "the remote is not found";
        }

        // The lookup is by server document id, so "b70" is absent before the create and present
        // after it.
        EXPECT_FALSE(RemoteButtonRepository::existsFromServer(*db, QStringLiteral("b70")));
        // The button is linked to the remote and memory created above; the expected row checks
        // both links.
        const qint64 buttonId = RemoteButtonRepository::createFromServer(*db, button, remoteId, memoryId);
        EXPECT_TRUE(RemoteButtonRepository::existsFromServer(*db, QStringLiteral("b70")));
        const QJsonObject row = readRow<RemoteButtonData>(c, buttonId);
        // The remaining checks come from the button record itself: ids, order, channel and created
        // time.
        const QJsonObject expected{
            {"serverId", 70},     {"serverDocumentId", "b70"}, {"order", 1},
            {"channel", 2},       {"remote", remoteId},        {"memory", memoryId},
            {"isDeleted", false}, {"toExport", false},         {"createdAtServer", ms("2024-05-01T08:00:00Z")}};
        for (auto it = expected.begin(); it != expected.end(); ++it)
            EXPECT_EQ(row.value(it.key()), it.value()) << it.key().toStdString();
        return 0;
    });
}

TEST_F(ServerRecordsTest, RecordsWithoutALocalRowOrAgainstAUniqueColumnChangeNothing)
{
    // All three records are inserted once below, so later calls can hit either a missing row or an
    // existing one.
    const QJsonObject model = jsonObject(test::modelJson());
    const QJsonObject user = jsonObject(test::kUserJson);
    const QJsonObject gateway = jsonObject(test::kGatewayJson);
    onWorker(*db, [&](SqliteConnection &) {
        ControlBoardModelOfflineRepository::createFromServer(*db, ControlBoardModelApiDTO::fromJson(model));
        UserOfflineRepository::createFromServer(*db, UserApiDTO::fromJson(user));
        GatewayOfflineRepository::createFromServer(*db, GatewayRelationApiDTO::fromJson(gateway));
        return 0;
    });
    // Overrides only documentId, so every other field of each record stays valid.
    const QJsonObject unknown{{"documentId", "nope"}};
    struct NotFound {
        const char *store;
        std::function<void(AppDatabase &)> call;
        const char *message;
    };
    const std::vector<NotFound> notFound{
        {"board entry",
         [&](AppDatabase &d) {
             ControlBoardEntryOfflineRepository::updateFromServer(
                 d, ControlBoardEntryApiDTO::fromJson(changed(jsonObject(test::entryJson()), unknown)));
         },
         "Control board entry with documentId nope not found in local database."},
        {"board model",
         [&](AppDatabase &d) {
             ControlBoardModelOfflineRepository::updateFromServer(
                 d, ControlBoardModelApiDTO::fromJson(changed(model, unknown)));
         },
         "Control board model with documentId nope not found in local database."},
        {"gateway",
         [&](AppDatabase &d) {
             // Gateways are matched by gatewayId, so this case changes that field instead of the
             // document id.
             GatewayOfflineRepository::updateFromServer(
                 d, GatewayRelationApiDTO::fromJson(changed(gateway, {{"gatewayId", "GW-none"}})));
         },
         "Gateway with gatewayId GW-none not found in local database."},
        {"memory",
         [&](AppDatabase &d) {
             MemoryOfflineRepository::updateFromServer(
                 d, MemoryApiDTO::fromJson(changed(jsonObject(test::memoryJson()), unknown)), 1);
         },
         "Memory with documentId nope not found in local database."},
        {"memory type",
         [&](AppDatabase &d) {
             MemoryTypeOfflineRepository::updateFromServer(
                 d, MemoryTypeApiDTO::fromJson(changed(jsonObject(test::kMemoryTypeJson), unknown)));
         },
         "Memory type with documentId nope not found in local database."},
        {"remote",
         [&](AppDatabase &d) {
             RemoteOfflineRepository::updateFromServer(
                 d, RemoteApiDTO::fromJson(changed(jsonObject(test::remoteJson()), unknown)));
         },
         "Remote with documentId nope not found in local database."},
    };
    // Each update must throw DbNotFoundFailure with this exact message, flagged as an error. Any
    // other exception type is not caught here and leaves onWorker, which fails the test.
    for (const NotFound &c : notFound) {
        SCOPED_TRACE(c.store);
        onWorker(*db, [&](SqliteConnection &) {
            try {
                c.call(*db);
                // Reached only when the call returned normally.
                ADD_FAILURE() << "expected a not-found failure";
            } catch (const DbNotFoundFailure &failure) {
                EXPECT_EQ(failure.message(), QLatin1String(c.message));
                EXPECT_TRUE(failure.isError());
            }
            return 0;
        });
    }

    // These calls only need to throw; the snapshot comparison afterwards checks that they left the
    // rows unchanged.
    struct Refused {
        const char *store;
        std::function<void(AppDatabase &)> call;
    };
    const std::vector<Refused> refused{
        // A model found by document id whose record names another external code.
        {"model with another external code",
         [&](AppDatabase &d) {
             // The model is found by its document id, but the record names another external code,
             // and the update must be refused.
             ControlBoardModelOfflineRepository::updateFromServer(
                 d, ControlBoardModelApiDTO::fromJson(changed(model, {{"externalCode", "99"}, {"name", "Other"}})));
         }},
        {"model inserted twice",
         [&](AppDatabase &d) {
             ControlBoardModelOfflineRepository::createFromServer(d, ControlBoardModelApiDTO::fromJson(model));
         }},
        {"user of an unknown e-mail",
         [&](AppDatabase &d) {
             // The user record carries an e-mail that matches no local user, and the update must
             // be refused.
             UserOfflineRepository::updateFromServer(d, UserApiDTO::fromJson(changed(user, {{"email", "no@x.io"}})));
         }},
        {"user inserted twice",
         [&](AppDatabase &d) { UserOfflineRepository::createFromServer(d, UserApiDTO::fromJson(user)); }},
        {"gateway inserted twice",
         [&](AppDatabase &d) {
             GatewayOfflineRepository::createFromServer(d, GatewayRelationApiDTO::fromJson(gateway));
         }},
    };
    // Serializes model, user and gateway rows with ids 1 and 2 to JSON text, so any field a
    // refused call writes shows as a differing string.
    const auto snapshot = [&] {
        return onWorker(*db, [](SqliteConnection &c) {
            QStringList rows;
            for (const qint64 id : {1, 2}) {
                rows << QString::fromUtf8(QJsonDocument(readRow<ControlBoardModelData>(c, id)).toJson())
                     << QString::fromUtf8(QJsonDocument(readRow<UserData>(c, id)).toJson())
                     << QString::fromUtf8(QJsonDocument(readRow<Gateway>(c, id)).toJson());
            }
            return rows;
        });
    };
    const QStringList before = snapshot();
    for (const Refused &c : refused) {
        SCOPED_TRACE(c.store);
        // Each call runs in its own worker job, so one throw does not skip the remaining cases.
        EXPECT_ANY_THROW(onWorker(*db, [&](SqliteConnection &) {
            c.call(*db);
            return 0;
        }));
    }
    EXPECT_EQ(snapshot(), before);
}

TEST_F(ServerRecordsTest, PullWatermarkAndSyncDates)
{
    // Plain pointers, so the [=] lambdas below copy the addresses and use the same DAOs inside the
    // worker jobs.
    ControlBoardModelDao *models = &db->controlBoardModelDao();
    MemoryDao *memories = &db->memoryDao();
    RemoteDao *remotes = &db->remoteDao();
    onWorker(*db, [=](SqliteConnection &c) {
        // Nothing has been inserted into control_board_model in this test, so no sync date exists.
        EXPECT_FALSE(models->getLastSyncDate().has_value()) << "an empty table";
        // Three deleted rows with updatedAtLocal 300, 500 and 400. The watermark must be the
        // largest, 500, whatever the insertion order, and the deleted flag must not exclude rows.
        for (const qint64 time : {300, 500, 400}) {
            MemoryCompanion row = MemoryCompanion::insert(QStringLiteral("m"), 1, 1);
            row.updatedAtLocal = QDateTime::fromSecsSinceEpoch(time, Qt::UTC);
            row.isDeleted = true;
            insertRow(c, row);
        }
        EXPECT_EQ(memories->getLastSyncDate(), QDateTime::fromSecsSinceEpoch(500, Qt::UTC)) << "deleted rows count";

        // Marks the three rows as exported, yet the watermark read next must still be 500.
        memories->markAsExported({1, 2, 3});
        EXPECT_EQ(memories->getLastSyncDate(), QDateTime::fromSecsSinceEpoch(500, Qt::UTC))
            << "a memory export does not move the watermark";
        return 0;
    });
    // The sync rows were posted when the DAOs were built, before these jobs.
    onWorker(*db, [=](SqliteConnection &c) {
        // Stored as seconds: the column then reads back 7000, not a millisecond value.
        remotes->updateServerSyncDate(QDateTime::fromSecsSinceEpoch(7000, Qt::UTC));
        EXPECT_EQ(scalar(c, QStringLiteral("SELECT last_sync_server FROM sync_status WHERE entity = 'remotes'")), 7000);
        // Writing the remotes date must leave the last_sync_server of every other entity row NULL.
        EXPECT_EQ(scalar(c, QStringLiteral("SELECT COUNT(*) FROM sync_status WHERE last_sync_server IS NOT NULL")), 1)
            << "only the remotes row";
        return 0;
    });
}

} // namespace
} // namespace kelvora
