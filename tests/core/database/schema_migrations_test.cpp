/*
 * Checks that opening an older database file upgrades it to the schema version of the build that
 * opens it. The parameterized test builds a seeded fixture at version `from` and opens it with an
 * AppDatabase at version `to`. It also opens a fresh file at `to` and compares the table and
 * column shapes of the two. It then checks the row counts from expectedRows and the values that
 * individual steps carry over or fill in. The edge tests cover a column default left by the first
 * step, a failed step that is later resumed, and the table lists returned by schemaTables.
 */
#include <gtest/gtest.h>

#include "core/database/app_database.h"
#include "core/database/tables/table_schema.h"
#include "support/database_support.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

using test::onWorker;
using test::scalar;

// One table and the number of rows it must hold after the upgrade. Row counts depend only on the
// starting version.
struct Expected {
    const char *table;
    int rows;
};

// What one upgraded fixture (one seeded row per table) holds at either build's version.
std::vector<Expected> expectedRows(int from)
{
    // For example, from = 12 gives remote_button 0, because 12 is neither <= 11 nor >= 14, while
    // from = 9 gives 1. The list has 13 entries, the same count SnapshotsDropTheTablesTheStepsDrop
    // expects at version 16.
    return {
        {"control_board_entry", 1},
        {"control_board_model", 1},
        {"user", 1},
        {"control_board_entry_user_relation", 1},
        {"control_board_entry_model_relation", 1},
        {"sync_status", 1},
        {"gateways", from >= 3 ? 1 : 0},
        {"memory_type", from >= 7 ? 1 : 0},
        {"memory", from >= 7 ? 1 : 0},
        // remotes are discarded by the step to 14, with what pointed at them
        {"remote", from >= 14 ? 1 : 0},
        // buttons lose their links at 12; those still linked at 13 go with their remotes
        {"remote_button", from >= 7 && (from <= 11 || from >= 14) ? 1 : 0},
        {"memory_remote_relation", from >= 14 ? 1 : 0},
        {"file", from >= 15 ? 1 : 0},
    };
}

// An old file and the schema version of the build that opens it.
struct Upgrade {
    // Schema version of the fixture file; `to` is passed to AppDatabase as the version it opens
    // at.
    int from;
    int to;
};

// Found by gtest through argument-dependent lookup in this namespace, so a failing case names its
// parameter, for example "5 to 16", instead of printing raw bytes.
void PrintTo(const Upgrade &u, std::ostream *os)
{
    *os << u.from << " to " << u.to;
}

class SchemaMigrationTest : public test::KelvoraTest, public ::testing::WithParamInterface<Upgrade> {};

TEST_P(SchemaMigrationTest, OldFileOpensAtTheBuildsVersionWithFreshSchemaAndKeptData)
{
    const auto [from, to] = GetParam();
    const QString path = tempPath(QStringLiteral("v%1.sqlite").arg(from));
    test::buildFixture(path, from);

    // A database created directly at `to` serves as the reference that the upgraded shapes must
    // equal.
    AppDatabase fresh(tempPath(QStringLiteral("fresh.sqlite")), to);
    AppDatabase upgraded(path, to);
    // Tables are sorted by name, so creation order does not matter. Each line holds a table and
    // its column shapes, so a column added, dropped or changed in type or default shows up as a
    // differing string.
    const auto shapes = [](AppDatabase &db) {
        return onWorker(db, [](SqliteConnection &c) {
            QStringList all;
            QStringList tables = test::tableNames(c);
            tables.sort();
            for (const QString &t : tables)
                all << t + QStringLiteral(": ") + test::columnShapes(c, t).join(QStringLiteral(", "));
            return all;
        });
    };
    EXPECT_EQ(shapes(upgraded), shapes(fresh));

    // Copies the structured bindings through init-captures, because the lambda reads them inside
    // the worker job.
    onWorker(upgraded, [from = from, to = to](SqliteConnection &c) {
        EXPECT_EQ(c.userVersion(), to);
        for (const Expected &e : expectedRows(from))
            EXPECT_EQ(scalar(c, QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(QLatin1String(e.table))), e.rows)
                << e.table;
        const auto text = [&](const char *sql) {
            SqlQuery q(c, QLatin1String(sql));
            return q.next() ? (q.row().isNull(0) ? QStringLiteral("<null>") : q.row().text(0))
                            : QStringLiteral("<none>");
        };
        EXPECT_EQ(text("SELECT name FROM control_board_entry"), QStringLiteral("seed"));
        // Files at version 3 or below expect an empty QString here instead of the seeded text; the
        // same applies to firmware_version for versions up to 5.
        EXPECT_EQ(text("SELECT configuration FROM control_board_entry"),
                  from <= 3 ? QString() : QStringLiteral("seed"));
        EXPECT_EQ(text("SELECT firmware_version FROM control_board_entry"),
                  from <= 5 ? QString() : QStringLiteral("seed"));
        EXPECT_EQ(scalar(c, QStringLiteral("SELECT has_cloud FROM user")), from <= 4 ? 0 : 1);
        // Only a build at version 16 is expected to set the gateway's model link to -1.
        if (from >= 3 && to == 16) {
            EXPECT_EQ(scalar(c, QStringLiteral("SELECT control_board_model FROM gateways")), -1);
        }
        if (from >= 3 && to == 15) {
            // The earlier build keeps the gateway's entry link as the fixture stored it.
            EXPECT_EQ(scalar(c, QStringLiteral("SELECT COUNT(*) FROM gateways g JOIN control_board_entry e ON e.id = "
                                               "g.control_board_entry")),
                      1);
        }
        // The memory table exists in the fixture only from version 7. Its address is expected to
        // be seeded from 11, and is_blocked from 13.
        if (from >= 7) {
            EXPECT_EQ(text("SELECT address FROM memory"),
                      from <= 10 ? QStringLiteral("<null>") : QStringLiteral("seed"));
            EXPECT_EQ(scalar(c, QStringLiteral("SELECT is_blocked FROM memory")), from <= 12 ? 0 : 1);
        }
        // A button seeded at versions 7 to 11 survives the step to 12 with both links cleared, so
        // it stays as one unlinked row.
        if (from >= 7 && from <= 11) {
            EXPECT_EQ(scalar(c, QStringLiteral("SELECT COUNT(*) FROM remote_button WHERE remote IS NULL AND memory IS "
                                               "NULL")),
                      1);
        }
        return 0;
    });
}

// For example, upgradesTo(5) yields {2,5}, {3,5} and {4,5}. The list is empty for to <= 2, so no
// case is generated.
std::vector<Upgrade> upgradesTo(int to)
{
    std::vector<Upgrade> upgrades;
    for (int from = 2; from < to; ++from)
        upgrades.push_back({from, to});
    return upgrades;
}

INSTANTIATE_TEST_SUITE_P(EveryOldVersion, SchemaMigrationTest, ::testing::ValuesIn(upgradesTo(kSchemaVersion)));
// Runs every case again against the previous build's version, so a file from that build's range
// must also open there.
INSTANTIATE_TEST_SUITE_P(EarlierBuild, SchemaMigrationTest, ::testing::ValuesIn(upgradesTo(kPreviousSchemaVersion)));

class SchemaMigrationEdgeTest : public test::KelvoraTest {};

// After the upgrade from 2, a gateway inserted with only gateway_id takes the column defaults. The
// sum equals twice the constant, so both local time columns are expected to hold that same value.
TEST_F(SchemaMigrationEdgeTest, GatewaysCreatedByTheFirstStepKeepTheOldLocalTimeDefault)
{
    const QString path = tempPath(QStringLiteral("v2.sqlite"));
    test::buildFixture(path, 2);
    AppDatabase db(path);
    EXPECT_EQ(onWorker(db,
                       [](SqliteConnection &c) {
                           SqlQuery(c, QStringLiteral("INSERT INTO gateways (gateway_id) VALUES ('GW')")).execute();
                           return scalar(c, QStringLiteral("SELECT created_at_local + updated_at_local FROM gateways "
                                                           "WHERE gateway_id = 'GW'"));
                       }),
              2 * 1745331788LL);
}

// Builds a version-14 file that must pass through steps 15 and 16 on open.
TEST_F(SchemaMigrationEdgeTest, FailedStepLeavesTheFileAtTheLastCompletedStepAndResumesThere)
{
    const QString path = tempPath(QStringLiteral("v14.sqlite"));
    test::buildFixture(path, 14);
    {
        // An index on the column that the last step drops makes that step fail.
        SqliteConnection raw(path);
        raw.exec(QStringLiteral("CREATE INDEX gw_entry ON gateways (control_board_entry)"));
    }
    {
        AppDatabase db(path);
        // Only the first job is inside EXPECT_THROW, so the SqliteError must surface through
        // onWorker and not from the constructor.
        EXPECT_THROW(onWorker(db, [](SqliteConnection &) { return 0; }), SqliteError);
    }
    {
        SqliteConnection raw(path);
        // Version 15 being stored shows that each completed step records its own version before
        // the next step starts.
        EXPECT_EQ(raw.userVersion(), 15) << "the step to 15 completed";
        EXPECT_TRUE(test::tableNames(raw).contains(QStringLiteral("file")));
        EXPECT_TRUE(test::columnShapes(raw, QStringLiteral("gateways"))
                        .join(QString())
                        .contains(QStringLiteral("control_board_entry")))
            << "the failed step left nothing half done";
        // With the index gone the blocked step can run, so reopening the file resumes from 15 and
        // reaches 16.
        raw.exec(QStringLiteral("DROP INDEX gw_entry"));
    }
    AppDatabase retry(path);
    EXPECT_EQ(onWorker(retry, [](SqliteConnection &c) { return c.userVersion(); }), 16);
}

TEST_F(SchemaMigrationEdgeTest, SnapshotsDropTheTablesTheStepsDrop)
{
    // Collects the table names that schemaTables lists for version v.
    auto names = [](int v) {
        QStringList n;
        for (const TableDef &t : schemaTables(v))
            n << t.name;
        return n;
    };
    // Each pair checks the version before and the version at which a step drops the table.
    EXPECT_TRUE(names(3).contains(QStringLiteral("control_board_configurations")));
    EXPECT_FALSE(names(4).contains(QStringLiteral("control_board_configurations")));
    EXPECT_TRUE(names(13).contains(QStringLiteral("remote_group")));
    EXPECT_FALSE(names(14).contains(QStringLiteral("remote_group")));
    EXPECT_EQ(names(16).size(), 13);
}

} // namespace
} // namespace kelvora
