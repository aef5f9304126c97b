/*
 * Checks the row record layer directly: companions describe partial rows, insertRow and updateRows
 * write them, and row types are read back through fromRow. Each test opens its own SQLite file,
 * runs statements on the worker through onWorker, and reads records with readOne, which selects by
 * id from the row type's table. The cases cover column defaults, required-column validation, NOT
 * NULL and UNIQUE constraints, partial updates, JSON and string forms, the previous schema's
 * gateway row, and how server times are stored.
 */
#include <gtest/gtest.h>

#include "core/database/app_database.h"
#include "core/database/tables/row_records.h"
#include "core/database/tables/table_writer.h"
#include "support/database_support.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

using test::onWorker;
using test::scalar;

class RowRecordsTest : public test::KelvoraTest {
protected:
    void SetUp() override
    {
        KelvoraTest::SetUp();
        db = std::make_unique<AppDatabase>(tempPath(QStringLiteral("rows.sqlite")));
    }
    template <class Row> static Row readOne(SqliteConnection &c, qint64 id)
    {
        // The table name comes from the row type, so one helper reads any record; the id is bound
        // as a parameter, not formatted into the text.
        SqlQuery q(c, QStringLiteral("SELECT * FROM \"%1\" WHERE id = ?").arg(QLatin1String(Row::tableName)));
        q.bindAll(id);
        // A missing id throws instead of yielding a default row, so a failed insert cannot pass as
        // empty data.
        if (!q.next())
            throw std::runtime_error("no row");
        return Row::fromRow(q.row());
    }
    // Owned by the fixture instance, so each test's file is released when that test's fixture is
    // destroyed.
    std::unique_ptr<AppDatabase> db;
};

TEST_F(RowRecordsTest, InsertOfRequiredColumnsOnlyTakesTheDefaults)
{
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    // Only the two required strings are given; every other column must come from the insert
    // defaults.
    const auto row = onWorker(*db, [](SqliteConnection &c) {
        const qint64 id =
            insertRow(c, ControlBoardEntryCompanion::insert(QStringLiteral("Gate"), QStringLiteral("A1")));
        return readOne<ControlBoardEntryData>(c, id);
    });
    EXPECT_EQ(row.configuration, QString());
    EXPECT_EQ(row.firmwareVersion, QString());
    EXPECT_FALSE(row.isDeleted);
    EXPECT_FALSE(row.toExport);
    EXPECT_FALSE(row.serverId || row.serverDocumentId || row.createdAtServer || row.updatedAtServer);
    // The local creation time falls between clock reads taken before the insert and after the
    // read, compared in whole seconds, and updatedAtLocal gets the same value.
    EXPECT_GE(row.createdAtLocal.toSecsSinceEpoch(), before);
    EXPECT_LE(row.createdAtLocal.toSecsSinceEpoch(), QDateTime::currentSecsSinceEpoch());
    EXPECT_EQ(row.createdAtLocal, row.updatedAtLocal);
}

TEST_F(RowRecordsTest, ValidationNamesEveryMissingRequiredColumnInOrder)
{
    // Only name is set, so the required memoryType and user are both missing.
    MemoryCompanion memory;
    memory.name = QStringLiteral("Garage");
    try {
        onWorker(*db, [memory](SqliteConnection &c) { return insertRow(c, memory); });
        FAIL() << "the insert must be refused";
    } catch (const DbValidationError &e) {
        const QString message = QString::fromStdString(e.what());
        // The message names the companion, then lists each missing column on its own bullet line
        // in declaration order, memoryType before user.
        EXPECT_TRUE(message.startsWith(QStringLiteral("Sorry, MemoryCompanion(")));
        EXPECT_TRUE(message.endsWith(QStringLiteral(
            " cannot be used for that because: \n• memoryType: This value was required, but isn't present\n"
            "• user: This value was required, but isn't present\n")))
            << message.toStdString();
    }
    // Validation fails before anything is written, so the table stays empty.
    EXPECT_EQ(
        onWorker(*db, [](SqliteConnection &c) { return scalar(c, QStringLiteral("SELECT COUNT(*) FROM memory")); }), 0);
}

TEST_F(RowRecordsTest, EnumerationsAreLeftToTheDatabaseNotNullCheck)
{
    // Every text column is set but role is not. The insert is expected to reach SQLite and fail on
    // the NOT NULL constraint, not raise DbValidationError; the file row likewise lacks its
    // enumeration column.
    UserCompanion user;
    user.username = user.firstname = user.lastname = user.email = QStringLiteral("a@b.c");
    EXPECT_THROW(onWorker(*db, [user](SqliteConnection &c) { return insertRow(c, user); }), SqliteError);
    FileCompanion file;
    file.path = QStringLiteral("x.hex");
    EXPECT_THROW(onWorker(*db, [file](SqliteConnection &c) { return insertRow(c, file); }), SqliteError);
}

TEST_F(RowRecordsTest, PartialUpdateKeepsAbsentColumnsAndClearsPresentNulls)
{
    const auto readAddress = [](SqliteConnection &c, qint64 id) { return readOne<MemoryData>(c, id).address; };
    onWorker(*db, [&](SqliteConnection &c) {
        MemoryCompanion insert = MemoryCompanion::insert(QStringLiteral("M"), 1, 1);
        insert.address = QStringLiteral("12");
        const qint64 id = insertRow(c, insert);

        MemoryCompanion rename;
        rename.name = QStringLiteral("Renamed");
        // updateRows writes only the columns the companion holds, so the address survives a
        // rename.
        updateRows(c, rename, QStringLiteral("id = ?"), {id});
        EXPECT_EQ(readAddress(c, id), QStringLiteral("12"));
        EXPECT_EQ(readOne<MemoryData>(c, id).name, QStringLiteral("Renamed"));

        MemoryCompanion clear;
        // Assigning nullopt marks address as present with a null value: toColumns yields one
        // column holding monostate, which is written as NULL.
        clear.address = std::nullopt;
        EXPECT_EQ(clear.toColumns().size(), 1u);
        EXPECT_TRUE(std::holds_alternative<std::monostate>(clear.toColumns()[0].value));
        updateRows(c, clear, QStringLiteral("id = ?"), {id});
        EXPECT_FALSE(readAddress(c, id).has_value());
        return 0;
    });
}

struct UniqueCase {
    const char *what;
    std::function<void(SqliteConnection &)> write;
};

TEST_F(RowRecordsTest, UniqueColumnsAndLinkPairsRefuseASecondRow)
{
    // Each write runs twice. The first must succeed on the empty file and the second must hit a
    // UNIQUE constraint. The two link companions pair ids 1 and 2 without inserting the rows they
    // refer to.
    const std::vector<UniqueCase> cases{
        {"board model external code",
         [](SqliteConnection &c) { insertRow(c, ControlBoardModelCompanion::insert("B1", "{}", "Model")); }},
        {"user email",
         [](SqliteConnection &c) { insertRow(c, UserCompanion::insert("u", "F", "L", "u@x.io", Role::technician)); }},
        {"gateway id", [](SqliteConnection &c) { insertRow(c, GatewaysCompanion::insert("GW-1")); }},
        {"sync status entity", [](SqliteConnection &c) { insertRow(c, SyncStatusCompanion::insert("memories")); }},
        {"memory remote link", [](SqliteConnection &c) { insertRow(c, MemoryRemoteRelationCompanion::insert(1, 2)); }},
        {"entry user link",
         [](SqliteConnection &c) { insertRow(c, ControlBoardEntryUserRelationCompanion::insert(1, 2)); }},
    };
    for (const auto &item : cases) {
        SCOPED_TRACE(item.what);
        onWorker(*db, [&](SqliteConnection &c) {
            item.write(c);
            return 0;
        });
        EXPECT_THROW(onWorker(*db,
                              [&](SqliteConnection &c) {
                                  item.write(c);
                                  return 0;
                              }),
                     SqliteError);
    }
}

TEST_F(RowRecordsTest, ReadRowsCarryTheirForms)
{
    const auto rows = onWorker(*db, [](SqliteConnection &c) {
        GatewaysCompanion gw = GatewaysCompanion::insert(QStringLiteral("GW-9"));
        // 1700000000750 ms is 750 ms past a whole second. Storage keeps whole seconds, so it reads
        // back as 1700000000 and toJson reports 1700000000000 ms.
        gw.createdAtLocal = QDateTime::fromMSecsSinceEpoch(1700000000750, Qt::UTC); // fraction dropped
        const qint64 id = insertRow(c, gw);
        // Reading the same id twice gives two separate objects, used to compare equality and hash.
        return std::make_pair(readOne<Gateway>(c, id), readOne<Gateway>(c, id));
    });
    const Gateway &row = rows.first;
    EXPECT_EQ(row.createdAtLocal.toSecsSinceEpoch(), 1700000000);
    const QJsonObject json = row.toJson();
    EXPECT_EQ(json.value(QStringLiteral("createdAtLocal")).toInteger(), 1700000000000LL);
    EXPECT_TRUE(json.value(QStringLiteral("updatedAtServer")).isNull());
    EXPECT_EQ(json.value(QStringLiteral("gatewayId")).toString(), QStringLiteral("GW-9"));
    EXPECT_TRUE(row.toString().startsWith(QStringLiteral("Gateway(id: ")));
    // toString lists the fields in column order and prints an absent model as null.
    EXPECT_TRUE(row.toString().endsWith(QStringLiteral("gatewayId: GW-9, controlBoardModel: null)")));
    EXPECT_EQ(rows.first, rows.second);
    EXPECT_EQ(qHash(rows.first), qHash(rows.second));
}

TEST_F(RowRecordsTest, EarlierBuildGatewayRowLinksAnEntryInItsOwnFile)
{
    // Opened at the previous schema version, where the gateway row links a control board entry
    // instead of a board model.
    AppDatabase previous(tempPath(QStringLiteral("previous.sqlite")), kPreviousSchemaVersion);
    const previous::Gateway row = onWorker(previous, [](SqliteConnection &c) {
        const qint64 entry = insertRow(c, ControlBoardEntryCompanion::insert(QStringLiteral("Gate"), QString()));
        previous::GatewaysCompanion gw = previous::GatewaysCompanion::insert(QStringLiteral("GW-9"));
        gw.controlBoardEntry = std::optional<qint64>(entry);
        return readOne<previous::Gateway>(c, insertRow(c, gw));
    });
    // The entry is the first row in its fresh file, so its id is 1.
    EXPECT_EQ(row.controlBoardEntry, 1);
    EXPECT_EQ(row.toJson().keys().size(), 11);
    EXPECT_TRUE(row.toString().startsWith(QStringLiteral("Gateway(id: 1, serverId: null, ")));
    EXPECT_TRUE(row.toString().endsWith(QStringLiteral("gatewayId: GW-9, controlBoardEntry: 1)")));
}

TEST_F(RowRecordsTest, ServerTimesKeepTheirMicrosecondsAndWholeSecondsStayIntegers)
{
    // Whole-second times are expected to be stored as integers and the others as reals. The cases
    // include the smallest and largest six-digit fractions, a far-future time and one just before
    // the epoch.
    const struct {
        const char *text;
        const char *storedAs; // the value's type in the file
    } cases[] = {
        {"2026-01-01T10:00:00.000Z", "integer"}, {"2026-01-01T10:00:00.123456Z", "real"},
        {"2026-01-01T10:00:00.000001Z", "real"}, {"2026-01-01T10:00:00.999999Z", "real"},
        {"2105-12-31T23:59:59.999999Z", "real"}, {"1969-12-31T23:59:59.500001Z", "real"},
    };
    for (const auto &c : cases) {
        const ServerTime time = JsonParserUtils::serverTimeFromJson(QString::fromLatin1(c.text));
        const QString gatewayId = QString::fromLatin1(c.text); // unique per row
        const auto [row, type, seconds] = onWorker(*db, [time, gatewayId](SqliteConnection &conn) {
            GatewaysCompanion gw = GatewaysCompanion::insert(gatewayId);
            gw.updatedAtServer = std::optional(time);
            const qint64 id = insertRow(conn, gw);
            // typeof reports the storage class, and CAST to INTEGER truncates toward zero,
            // dropping the fraction.
            SqlQuery q(conn, QStringLiteral("SELECT typeof(updated_at_server), CAST(updated_at_server AS INTEGER) "
                                            "FROM gateways WHERE id = ?"));
            q.bindAll(id);
            q.next();
            return std::make_tuple(readOne<Gateway>(conn, id), q.row().text(0), q.row().integer(1));
        });
        ASSERT_TRUE(row.updatedAtServer) << c.text;
        // Reading back and formatting must give exactly the input text, fraction included.
        EXPECT_EQ(JsonParserUtils::toJsonDateTime(*row.updatedAtServer), QString::fromLatin1(c.text));
        EXPECT_EQ(type, QLatin1String(c.storedAs)) << c.text;
        // The expected seconds truncate toward zero to match the CAST. For example,
        // 1969-12-31T23:59:59.500001Z is -499999 micros, which gives 0, not -1.
        EXPECT_EQ(seconds, time.micros >= 0 ? time.micros / 1000000 : -(-time.micros / 1000000)) << c.text;
    }
    // A row of an older file holds whole seconds.
    const auto old = onWorker(*db, [](SqliteConnection &conn) {
        // Raw SQL stores a bare integer in this column.
        SqlQuery(conn,
                 QStringLiteral("INSERT INTO gateways (gateway_id, updated_at_server) VALUES ('GW-0', 1767261600)"))
            .execute();
        return readOne<Gateway>(conn, conn.lastInsertRowId());
    });
    // An integer value is read as whole seconds and scaled by 1000000 to microseconds.
    EXPECT_EQ(old.updatedAtServer, std::optional(ServerTime{1767261600LL * 1000000}));
}

TEST_F(RowRecordsTest, PartialRowColumnMaps)
{
    // A default companion marks no column as present.
    EXPECT_TRUE(MemoryCompanion{}.toColumns().empty());

    const auto link = MemoryRemoteRelationCompanion::insert(4, 9);
    ASSERT_EQ(link.toColumns().size(), 2u);
    // Link columns come out in declaration order, memory then remote.
    EXPECT_STREQ(link.toColumns()[0].name, "memory");
    EXPECT_STREQ(link.toColumns()[1].name, "remote");

    UserCompanion user;
    user.role = Role::technician;
    // An enumeration column is written as its name in text.
    EXPECT_EQ(user.toColumns(), (ColumnMap{{"role", QStringLiteral("technician")}}));

    // copy-then-assign changes only the assigned field
    MemoryCompanion base = MemoryCompanion::insert(QStringLiteral("M"), 2, 3);
    MemoryCompanion copy = base;
    EXPECT_EQ(copy, base);
    // Setting id adds one present column and breaks equality with the original, while an untouched
    // copy hashes like it.
    copy.id = 7;
    EXPECT_NE(copy, base);
    EXPECT_EQ(copy.toColumns().size(), base.toColumns().size() + 1);
    EXPECT_EQ(qHash(base), qHash(MemoryCompanion(base)));
}

TEST_F(RowRecordsTest, RowWithUnknownRoleCannotBeRead)
{
    EXPECT_THROW(onWorker(*db,
                          [](SqliteConnection &c) {
                              // Raw SQL stores a role text that no Role value matches, going
                              // around the companion.
                              SqlQuery(c,
                                       QStringLiteral("INSERT INTO user (username, firstname, lastname, email, role) "
                                                      "VALUES ('u', 'f', 'l', 'e', 'owner')"))
                                  .execute();
                              // The insert succeeds; the failure comes from the read, when fromRow
                              // parses the role and throws EnumParseError.
                              return readOne<UserData>(c, c.lastInsertRowId());
                          }),
                 EnumParseError);
}

} // namespace
} // namespace kelvora
