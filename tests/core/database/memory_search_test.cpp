#include <gtest/gtest.h>

#include <QRegularExpression>

#include "core/database/app_database.h"
#include "core/database/board_entry_model_order.h"
#include "core/database/daos/control_board_dao.h"
#include "core/database/daos/memory_dao.h"
#include "core/database/daos/remote_dao.h"
#include "core/database/daos/user_dao.h"
#include "core/database/tables/table_writer.h"
#include "core/database/trigram_search.h"
#include "support/database_support.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

using test::onWorker;

// Line by line, so that a failure names the lines that differ.
void expectSameLines(const QStringList &found, const QStringList &scanned)
{
    ASSERT_EQ(found.size(), scanned.size());
    for (qsizetype i = 0; i < scanned.size(); ++i)
        EXPECT_EQ(found.at(i).toStdString(), scanned.at(i).toStdString());
}

TEST(TrigramSearchTest, MatchQueryTakesTheRunsOfThreeCharacters)
{
    const struct {
        QString text;
        std::optional<QString> match;
    } cases[] = {
        {QStringLiteral("ab"), std::nullopt},
        {QStringLiteral("a_b%c"), std::nullopt},
        {QStringLiteral("abc"), QStringLiteral("\"abc\"")},
        {QStringLiteral("Gate 7"), QStringLiteral("\"Gate 7\"")},
        {QStringLiteral("ab%cde_fg%hij"), QStringLiteral("\"cde\" AND \"hij\"")},
        {QStringLiteral("say \"hi\""), QStringLiteral("\"say \"\"hi\"\"\"")},
        {QStringLiteral("a*b OR c"), QStringLiteral("\"a*b OR c\"")},
        // Characters, not UTF-16 units: two emoji are no run of three.
        {QStringLiteral("\U0001F600\U0001F600"), std::nullopt},
        {QStringLiteral("\U0001F600\U0001F600\U0001F600"), QStringLiteral("\"\U0001F600\U0001F600\U0001F600\"")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(TrigramSearch::matchQuery(c.text), c.match);
    }
}

// The list with the trigram indexes answers exactly what a scan answers.
class MemorySearchTest : public test::KelvoraTest {
protected:
    void SetUp() override
    {
        KelvoraTest::SetUp();
        path = tempPath(QStringLiteral("search.sqlite"));
        db = std::make_unique<AppDatabase>(path);
        test::runTask(db->transaction([](SqliteConnection &c) {
            insertRow(c, MemoryTypeCompanion::insert(30, QStringLiteral("standard")));
            for (const char *email : {"a@x.io", "b@x.io", "gone@x.io"})
                insertRow(c, UserCompanion::insert(email, "F", "L", email, Role::technician));
            const QStringList names{
                QStringLiteral("Gate 50%"),        QStringLiteral("Gate_A"),
                QStringLiteral("garden"),          QStringLiteral("GARAGE nord"),
                QStringLiteral("Café Roma"),       QStringLiteral("CAFÉ roma"),
                QStringLiteral("say \"hi\" door"), QStringLiteral("emoji \U0001F600\U0001F600\U0001F600 gate"),
                QStringLiteral("Σίσυφος"),         QStringLiteral("Old name"),
                QStringLiteral("a*b OR c"),        QStringLiteral("Gate 12%34")};
            const QStringList codes{QStringLiteral("ABC123"), QStringLiteral("abc999"), QStringLiteral("5000123"),
                                    QStringLiteral("12%34"),  QStringLiteral("x_y_z"),  QStringLiteral("Gate99")};
            qint64 n = 0;
            for (int round = 0; round < 3; ++round) {
                for (const QString &name : names) {
                    ++n;
                    MemoryCompanion memory = MemoryCompanion::insert(
                        name + (round ? QStringLiteral(" %1").arg(round) : QString()), 1, 1 + n % 3);
                    // Few distinct times: ties must come out in the same order either way.
                    memory.updatedAtLocal = QDateTime::fromSecsSinceEpoch(1000 + n % 4, Qt::UTC);
                    if (n % 5 == 0)
                        memory.updatedAtServer = std::optional(ServerTime{1002 * 1000000LL});
                    memory.isDeleted = n % 11 == 0;
                    const qint64 id = insertRow(c, memory);
                    RemoteCompanion remote =
                        RemoteCompanion::insert(QStringLiteral("R"), codes.at(n % codes.size()), "physical");
                    remote.isDeleted = n % 7 == 0;
                    insertRow(c, MemoryRemoteRelationCompanion::insert(id, insertRow(c, remote)));
                }
            }
            return 0;
        }));
        MemoryDao *memories = &db->memoryDao();
        RemoteDao *remotes = &db->remoteDao();
        UserDao *users = &db->userDao();
        // Edits after the indexes exist: their triggers keep them in step.
        onWorker(*db, [=](SqliteConnection &) {
            memories->updateLocal(10, 1, false, QStringLiteral("Renamed gate"), std::nullopt);
            remotes->updateLocal(1, QStringLiteral("R"), QStringLiteral("zq77xy"), QString(),
                                 QStringLiteral("physical"));
            users->deleteOne(3);
            return 0;
        });
    }

    // Every search, flag, owner and page, as "search|codes|owner|page: ids" lines.
    QStringList listAll()
    {
        return listAll({QString(),    "gar",     "GAR",   "Gate",   "ga_e",
                        "50%",        "%",       "_",     "e%0",    "12%34",
                        "café",       "CAFÉ",    "afé r", "\"hi\"", "\U0001F600\U0001F600\U0001F600",
                        "\U0001F600", "Σίσυ",    "ΣΊΣΥ",  "abc",    "ABC",
                        "123",        "5000123", "x_y",   "zq77",   "Renamed",
                        "Old name",   "a*b OR",  "zzz",   "a",      "ro",
                        "1 2",        "e 2",     "G",     "é",      "É",
                        "Σ",          "ς",       "9",     "12",     "e%",
                        "\"",         " ",       "zq",    "Z",      "ÉR"});
    }
    QStringList listAll(const QStringList &searches)
    {
        MemoryDao *dao = &db->memoryDao();
        return onWorker(*db, [=](SqliteConnection &) {
            QStringList lines;
            for (const QString &search : searches) {
                for (const bool codes : {false, true}) {
                    for (const std::optional<qint64> user : {std::optional<qint64>(1), std::optional<qint64>()}) {
                        for (const int page : {-1, 0, 1}) {
                            QStringList ids;
                            for (const MemoryJoined &row : dao->findAll(page, search, user, codes))
                                ids << QString::number(row.memory.id);
                            lines << QStringLiteral("%1|%2|%3|%4: %5")
                                         .arg(search)
                                         .arg(codes ? 1 : 0)
                                         .arg(user.value_or(0))
                                         .arg(page)
                                         .arg(ids.join(QLatin1Char(' ')));
                        }
                    }
                }
            }
            return lines;
        });
    }
    void dropIndexes()
    {
        onWorker(*db, [](SqliteConnection &c) {
            TrigramSearch::drop(c);
            return 0;
        });
    }
    bool indexed()
    {
        return onWorker(*db, [](SqliteConnection &c) { return TrigramSearch::available(c); });
    }

    QString path;
    std::unique_ptr<AppDatabase> db;
};

TEST_F(MemorySearchTest, TrigramCandidatesGiveTheRowsAndOrderOfAScan)
{
    ASSERT_TRUE(indexed());
    const QStringList withIndex = listAll();

    dropIndexes();
    ASSERT_FALSE(indexed());
    const QStringList scanned = listAll();
    expectSameLines(withIndex, scanned);

    // Spot checks that the comparison is not between two empty answers.
    EXPECT_TRUE(scanned.contains(QStringLiteral("Renamed|0|0|-1: 10")));
    EXPECT_TRUE(scanned.contains(QStringLiteral("Old name|0|0|-1: 34")));
    EXPECT_TRUE(scanned.contains(QStringLiteral("zq77|1|0|-1: 1")));

    // A file without the indexes gets them, filled, when it opens again.
    db.reset();
    db = std::make_unique<AppDatabase>(path);
    ASSERT_TRUE(indexed());
    EXPECT_EQ(listAll(), scanned);
}

// The indexes take changed rows in later, in batches. Whatever befell a row in
// between (renamed twice, renamed and deleted, added, renamed and deleted, given
// another id), the batch leaves the indexes holding the table's texts exactly.
TEST_F(MemorySearchTest, ChangesBetweenBatchesLeaveTheIndexesExact)
{
    const QStringList searches{"Gate", "gar", "Interim", "Final", "Doomed", "Moved", "Brief", "zq77",
                               "x9x",  "G",   "fi",      "é",     "ro",     "9",     "xy",    "mo"};
    listAll(searches); // takes every waiting row in
    onWorker(*db, [](SqliteConnection &c) {
        c.exec(QStringLiteral("UPDATE memory SET name = 'Interim one' WHERE id = 3;"
                              "UPDATE memory SET name = 'Final two' WHERE id = 3;"
                              "UPDATE memory SET name = 'Doomed' WHERE id = 4;"
                              "DELETE FROM memory_remote_relation WHERE memory = 4; DELETE FROM memory WHERE id = 4;"
                              "UPDATE memory SET id = 500, name = 'Moved six' WHERE id = 6;"
                              "UPDATE memory_remote_relation SET memory = 500 WHERE memory = 6;"
                              "UPDATE remote SET code = 'x9x-1' WHERE id = 1;"
                              "UPDATE remote SET code = 'x9x-2' WHERE id = 1;"));
        const qint64 brief = insertRow(c, MemoryCompanion::insert(QStringLiteral("Brief"), 1, 1));
        SqlQuery(c, QStringLiteral("UPDATE memory SET name = 'Brief final' WHERE id = ?")).bindAll(brief).execute();
        SqlQuery(c, QStringLiteral("DELETE FROM memory WHERE id = ?")).bindAll(brief).execute();
        return 0;
    });
    const QStringList withIndex = listAll(searches);
    // Each row's grams, made in SQL as the text's characters give them, are the short index's.
    const QString grams = QStringLiteral(
        "SELECT DISTINCT lower(substr(t.\"%1\", p.\"key\" + 1, 2)), t.\"id\" FROM \"%2\" t, json_each('[' || "
        "substr(replace(hex(zeroblob(length(t.\"%1\"))), '00', ',0'), 2) || ']') p");
    const struct {
        const char *index, *table, *column;
    } indexes[] = {{"memory_name_trigram", "memory", "name"}, {"remote_code_trigram", "remote", "code"}};
    for (const auto &i : indexes) {
        SCOPED_TRACE(i.index);
        const QString index = QLatin1String(i.index);
        const QString expected = grams.arg(QLatin1String(i.column), QLatin1String(i.table));
        const QString held = QStringLiteral("SELECT \"gram\", \"row\" FROM \"%1_short\"").arg(index);
        EXPECT_EQ(
            onWorker(
                *db,
                [&](SqliteConnection &c) {
                    return test::scalar(c, QStringLiteral("SELECT COUNT(*) FROM (%1 EXCEPT %2)").arg(expected, held)) +
                           test::scalar(c, QStringLiteral("SELECT COUNT(*) FROM (%1 EXCEPT %2)").arg(held, expected));
                }),
            0);
        // The trigram index: its own check, and nothing left waiting.
        EXPECT_NO_THROW(onWorker(*db, [&](SqliteConnection &c) {
            c.exec(QStringLiteral("INSERT INTO \"%1\" (\"%1\") VALUES ('integrity-check')").arg(index));
            return 0;
        }));
        EXPECT_EQ(onWorker(*db,
                           [&](SqliteConnection &c) {
                               return test::scalar(c, QStringLiteral("SELECT COUNT(*) FROM \"%1_pending\"").arg(index));
                           }),
                  0);
    }
    dropIndexes();
    const QStringList scanned = listAll(searches);
    expectSameLines(withIndex, scanned);
    EXPECT_TRUE(scanned.contains(QStringLiteral("Final|0|0|-1: 3")));
    EXPECT_TRUE(scanned.contains(QStringLiteral("Moved|0|0|-1: 500")));
    EXPECT_TRUE(scanned.contains(QStringLiteral("x9x|1|0|-1: 1")));
    EXPECT_TRUE(scanned.contains(QStringLiteral("Doomed|0|0|-1: ")));
}

// A name of 8 MiB is written and found like any other: what the indexes cost
// grows with a text's length, no faster. (Making each gram with substr from the
// text's start, in the insert trigger, held the worker for hours on it.)
TEST_F(MemorySearchTest, AnEightMebibyteNameIsWrittenAndFound)
{
    QString name;
    name.reserve(8 << 20);
    while (name.size() < (4 << 20))
        name += QStringLiteral("Via Roma %1 ").arg(name.size());
    name += QStringLiteral("Needle qj ");
    while (name.size() < (8 << 20))
        name += QStringLiteral("Via Roma %1 ").arg(name.size());
    const qint64 id = test::runTask(
        db->transaction([name](SqliteConnection &c) { return insertRow(c, MemoryCompanion::insert(name, 1, 1)); }));
    // Each search once, not at every page, owner and flag: each row read holds the whole
    // name, and reading it three dozen times was most of the test's work.
    MemoryDao *dao = &db->memoryDao();
    for (const QString &search : {QStringLiteral("Needle qj"), QStringLiteral("qj"), QStringLiteral("Q")}) {
        const QList<qint64> found = onWorker(*db, [=](SqliteConnection &) {
            QList<qint64> ids;
            for (const MemoryJoined &row : dao->findAll(-1, search, std::nullopt, false))
                ids << row.memory.id;
            return ids;
        });
        EXPECT_EQ(found, QList<qint64>{id}) << search.toStdString();
    }
}

// The rows an index holds are those up to its "taken" mark. One batch moves
// the mark on by its limit at most, so that a pull of many rows is taken in
// by several short jobs; and deleting the row at the mark takes its entries
// out like any other.
TEST_F(MemorySearchTest, ABatchTakesInAtMostItsLimitAndDeletingTheLastRowTakenInRemovesIt)
{
    const QString index = QLatin1String(TrigramSearch::memoryNames);
    // What each index holds of a row: its trigram entries and its short grams.
    const auto held = [&](qint64 row) {
        return onWorker(*db, [&](SqliteConnection &c) {
            SqlQuery grams(c, QStringLiteral("SELECT COUNT(*) FROM \"%1_short\" WHERE \"row\" = ?").arg(index));
            grams.bindAll(row);
            grams.next();
            SqlQuery trigrams(
                c, QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE \"%1\" MATCH ? AND rowid = ?").arg(index));
            trigrams.bindAll(QStringLiteral("\"Zephyr\""), row);
            trigrams.next();
            return grams.row().integer(0) + trigrams.row().integer(0);
        });
    };
    onWorker(*db, [](SqliteConnection &c) {
        while (TrigramSearch::indexPending(c, TrigramSearch::batchRows)) {
        }
        return 0;
    });
    // Added and taken in by one job, so that no batch of the worker's own comes between.
    QList<qint64> added;
    const QList<qint64> steps = onWorker(*db, [&](SqliteConnection &c) {
        for (int n = 0; n < 5; ++n)
            added << insertRow(c, MemoryCompanion::insert(QStringLiteral("Zephyr %1").arg(n), 1, 1));
        QList<qint64> marks;
        for (int round = 0; round < 3; ++round) {
            marks << TrigramSearch::indexPending(c, 2);
            marks << test::scalar(c, QStringLiteral("SELECT \"up_to\" FROM \"%1_taken\"").arg(index));
        }
        return marks;
    });
    ASSERT_EQ(added.size(), 5);
    // More waiting, two taken; more waiting, two more; the last one and none left.
    EXPECT_EQ(steps, (QList<qint64>{1, added.at(1), 1, added.at(3), 0, added.at(4)}));
    ASSERT_GT(held(added.last()), 0);

    onWorker(*db, [&](SqliteConnection &c) {
        SqlQuery(c, QStringLiteral("DELETE FROM memory WHERE id = ?")).bindAll(added.last()).execute();
        while (TrigramSearch::indexPending(c, TrigramSearch::batchRows)) {
        }
        return 0;
    });
    EXPECT_EQ(held(added.last()), 0);
    EXPECT_GT(held(added.first()), 0);
}

// Board entries: the same indexes, the same answer as a scan, kept in step
// through renames and deletions.
TEST_F(MemorySearchTest, BoardEntryCandidatesGiveTheRowsAndOrderOfAScan)
{
    const QStringList names{"Gate 50%", "Gate_A",     "garden", "CAFÉ roma", "Σίσυφος",
                            "x",        "\U0001F600", "ab",     "Old name",  "say \"hi\" door"};
    test::runTask(db->transaction([&](SqliteConnection &c) {
        const qint64 model = insertRow(c, ControlBoardModelCompanion::insert(QStringLiteral("B1"), "{}", "M"));
        for (int n = 0; n < 40; ++n) {
            ControlBoardEntryCompanion entry = ControlBoardEntryCompanion::insert(
                names.at(n % names.size()) + (n < 10 ? QString() : QStringLiteral(" %1").arg(n)), "Via 1");
            entry.updatedAtLocal = QDateTime::fromSecsSinceEpoch(1000 + n % 3, Qt::UTC);
            const qint64 id = insertRow(c, entry);
            insertRow(c, ControlBoardEntryUserRelationCompanion::insert(id, 1 + n % 2));
            insertRow(c, ControlBoardEntryModelRelationCompanion::insert(id, model));
        }
        return 0;
    }));
    ControlBoardDao *dao = &db->controlBoardDao();
    onWorker(*db, [=](SqliteConnection &c) {
        dao->updateLocal(3, QStringLiteral("Renamed zq"), QStringLiteral("Via 2"));
        c.exec(QStringLiteral("DELETE FROM \"control_board_entry_user_relation\" WHERE \"control_board_entry\" = 5;"
                              "DELETE FROM \"control_board_entry_model_relation\" WHERE \"control_board_entry\" = 5;"
                              "DELETE FROM \"control_board_entry\" WHERE \"id\" = 5"));
        return 0;
    });
    const auto listAll = [&] {
        return onWorker(*db, [=](SqliteConnection &) {
            QStringList lines;
            for (const QString search : {"gar", "G",   "a", "ab", "x",  "zq",     "Renamed", "é", "É", "\U0001F600",
                                         "Σ",   "50%", "_", "1",  "12", "Gate 1", "zzz",     "b", "e", "\""}) {
                for (const std::optional<qint64> user : {std::optional<qint64>(1), std::optional<qint64>()}) {
                    QStringList ids;
                    for (const ControlBoardEntryJoined &row : dao->findAll(-1, search, std::nullopt, user))
                        ids << QString::number(row.entry.id);
                    lines << QStringLiteral("%1|%2: %3").arg(search).arg(user.value_or(0)).arg(ids.join(' '));
                }
            }
            return lines;
        });
    };
    ASSERT_TRUE(indexed());
    const QStringList withIndex = listAll();
    dropIndexes();
    const QStringList scanned = listAll();
    EXPECT_EQ(withIndex, scanned);
    EXPECT_TRUE(scanned.contains(QStringLiteral("zq|0: 3")));
    const auto found = scanned.filter(QRegularExpression(QStringLiteral("^x\\|0: ")));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().split(' ').size(), 5) << found.first().toStdString();
}

// One model's entries, for texts the indexes narrow and texts they cannot
// (wildcards, no run of three): the unfiltered list's rows of that model, in
// its order.
TEST_F(MemorySearchTest, OneModelsEntriesAreTheListsRowsOfThatModel)
{
    test::runTask(db->transaction([&](SqliteConnection &c) {
        const qint64 models[] = {insertRow(c, ControlBoardModelCompanion::insert(QStringLiteral("B1"), "{}", "M1")),
                                 insertRow(c, ControlBoardModelCompanion::insert(QStringLiteral("B2"), "{}", "M2"))};
        for (int n = 0; n < 30; ++n) {
            ControlBoardEntryCompanion entry =
                ControlBoardEntryCompanion::insert(QStringLiteral("Gate %1 ab").arg(n % 7), "Via 1");
            entry.updatedAtLocal = QDateTime::fromSecsSinceEpoch(1000 + n % 4, Qt::UTC);
            const qint64 id = insertRow(c, entry);
            insertRow(c, ControlBoardEntryUserRelationCompanion::insert(id, 1 + n % 2));
            insertRow(c, ControlBoardEntryModelRelationCompanion::insert(id, models[n % 3 == 0 ? 1 : 0]));
        }
        return 0;
    }));
    ControlBoardDao *dao = &db->controlBoardDao();
    const auto ids = [=](const QString &search, std::optional<QString> model) {
        return onWorker(*db, [=](SqliteConnection &) {
            QStringList found;
            for (const ControlBoardEntryJoined &row : dao->findAll(-1, search, model))
                found << QString::number(row.entry.id) + QLatin1Char('/') + row.model.externalCode;
            return found;
        });
    };
    for (const QString search : {"_", "%", "G_t", "3_a", "a", "Gate 2", "zz"}) {
        SCOPED_TRACE(search.toStdString());
        const QStringList all = ids(search, std::nullopt);
        for (const QString model : {"B1", "B2"})
            EXPECT_EQ(ids(search, model), all.filter(QLatin1Char('/') + model));
        if (search != QLatin1String("zz"))
            EXPECT_FALSE(all.filter(QStringLiteral("/B2")).isEmpty());
    }
}

// One model's entries are walked through a table of each model's entries in
// list order, kept by triggers. Whatever befalls an entry or its model link
// (renamed, given another time, deleted or marked so, moved to another model
// or given a second one, given another id, its link stored before it, or
// deleted with its link left), the table holds the links' join exactly and
// every page is the scan's. A file without the table, or with a piece of it
// missing, gets it whole and filled when it opens.
TEST_F(MemorySearchTest, EachModelsListOrderHoldsTheLinksJoinThroughEveryChange)
{
    test::runTask(db->transaction([&](SqliteConnection &c) {
        for (const char *code : {"B1", "B2", "B3"})
            insertRow(c, ControlBoardModelCompanion::insert(QLatin1String(code), "{}", "M"));
        for (int n = 0; n < 36; ++n) {
            ControlBoardEntryCompanion entry =
                ControlBoardEntryCompanion::insert(QStringLiteral("Gate %1 ab").arg(n % 7), "Via 1");
            // Few distinct times: ties must come out in the same order either way.
            entry.updatedAtLocal = QDateTime::fromSecsSinceEpoch(1000 + n % 4, Qt::UTC);
            if (n % 5 == 0)
                entry.updatedAtServer = std::optional(ServerTime{1002 * 1000000LL});
            entry.isDeleted = n % 11 == 10;
            const qint64 id = insertRow(c, entry);
            insertRow(c, ControlBoardEntryUserRelationCompanion::insert(id, 1 + n % 2));
            insertRow(c, ControlBoardEntryModelRelationCompanion::insert(id, 1 + n % 3));
        }
        return 0;
    }));
    ControlBoardDao *dao = &db->controlBoardDao();
    onWorker(*db, [=](SqliteConnection &c) {
        dao->updateLocal(2, QStringLiteral("Renamed zq"), QStringLiteral("Via 2"));
        dao->deleteLocal(4);
        dao->markAsExported({5, 6});
        dao->updateServerMetadata(7, 70, QStringLiteral("doc-7"));
        dao->insertOrReplaceModel(8, 3);
        c.exec(QStringLiteral(
            "UPDATE control_board_entry SET updated_at_server = 999 WHERE id = 9;"
            "UPDATE control_board_entry SET updated_at_server = NULL WHERE id = 11;"
            "UPDATE control_board_entry SET name = 'Plain rename' WHERE id = 19;"
            "UPDATE control_board_entry SET is_deleted = 0 WHERE id = 22;"
            "UPDATE control_board_entry SET name = name, updated_at_local = updated_at_local WHERE id = 16;"
            "UPDATE control_board_entry SET id = 500, name = 'Moved' WHERE id = 12;"
            "UPDATE control_board_entry_model_relation SET control_board_entry = 500 WHERE control_board_entry = 12;"
            "UPDATE control_board_entry_user_relation SET control_board_entry = 500 WHERE control_board_entry = 12;"
            "UPDATE control_board_entry_model_relation SET control_board_model = 2 WHERE control_board_entry = 13;"
            "INSERT INTO control_board_entry_model_relation VALUES (15, 1);"
            "DELETE FROM control_board_entry WHERE id = 14;"
            "DELETE FROM control_board_entry_model_relation WHERE control_board_entry = 17;"
            "DELETE FROM control_board_entry_user_relation WHERE control_board_entry = 17;"
            "DELETE FROM control_board_entry WHERE id = 17;"
            "INSERT INTO control_board_entry_model_relation VALUES (600, 2);"
            "INSERT INTO control_board_entry_user_relation VALUES (600, 1);"
            "INSERT INTO control_board_entry (id, name, address, updated_at_local) VALUES (600, 'Gate late', 'V', "
            "1001)"));
        return 0;
    });
    // Rows the table holds that the links' join does not give, and the reverse.
    const auto mismatches = [&] {
        return onWorker(*db, [](SqliteConnection &c) {
            const QString joined = QStringLiteral(
                "SELECT l.control_board_model, CASE WHEN e.updated_at_server IS NULL THEN e.updated_at_local ELSE "
                "e.updated_at_server END, e.id, e.is_deleted, e.name FROM control_board_entry_model_relation l "
                "INNER JOIN control_board_entry e ON e.id = l.control_board_entry");
            const QString held = QStringLiteral("SELECT * FROM control_board_entry_model_order");
            return test::scalar(c, QStringLiteral("SELECT COUNT(*) FROM (%1 EXCEPT %2)").arg(joined, held)) +
                   test::scalar(c, QStringLiteral("SELECT COUNT(*) FROM (%1 EXCEPT %2)").arg(held, joined));
        });
    };
    // The file is opened again below: the store is the open one's.
    const auto listAll = [&] {
        ControlBoardDao *dao = &db->controlBoardDao();
        return onWorker(*db, [=](SqliteConnection &) {
            QStringList lines;
            for (const QString search :
                 {"", "Gate", "ab", "a", "zq", "Moved", "late", "Plain", "_", "%", "G_t", "zzz", "3"}) {
                for (const QString model : {"B1", "B2", "B3"}) {
                    for (const std::optional<qint64> user : {std::optional<qint64>(1), std::optional<qint64>()}) {
                        for (const int page : {-1, 0, 1}) {
                            QStringList ids;
                            for (const ControlBoardEntryJoined &row : dao->findAll(page, search, model, user))
                                ids << QString::number(row.entry.id);
                            lines << QStringLiteral("%1|%2|%3|%4: %5")
                                         .arg(search, model)
                                         .arg(user.value_or(0))
                                         .arg(page)
                                         .arg(ids.join(' '));
                        }
                    }
                }
            }
            return lines;
        });
    };
    const auto hasOrder = [&] {
        return onWorker(*db, [](SqliteConnection &c) { return BoardEntryModelOrder::available(c); });
    };
    EXPECT_EQ(mismatches(), 0);
    // Without the text indexes every search walks the model's rows.
    dropIndexes();
    ASSERT_TRUE(hasOrder());
    const QStringList walked = listAll();
    onWorker(*db, [](SqliteConnection &c) {
        BoardEntryModelOrder::drop(c);
        return 0;
    });
    ASSERT_FALSE(hasOrder());
    const QStringList scanned = listAll();
    expectSameLines(walked, scanned);
    // Spot checks that the comparison is not between two empty answers.
    EXPECT_TRUE(scanned.contains(QStringLiteral("Moved|B3|0|-1: 500")));
    EXPECT_TRUE(scanned.contains(QStringLiteral("late|B2|1|-1: 600")));
    EXPECT_TRUE(scanned.contains(QStringLiteral("zq|B2|0|-1: 2")));
    EXPECT_TRUE(scanned.contains(QStringLiteral("Plain|B1|0|-1: 19")));
    const auto idsOf = [&](const QString &key) {
        for (const QString &line : scanned) {
            if (line.startsWith(key + QStringLiteral(": ")))
                return line.mid(key.size() + 2).split(' ');
        }
        return QStringList();
    };
    // Entry 8 moved from B2 to B3; entry 15 in B3 and B1 both.
    EXPECT_TRUE(idsOf(QStringLiteral("|B3|0|-1")).contains(QStringLiteral("8")));
    EXPECT_FALSE(idsOf(QStringLiteral("|B2|0|-1")).contains(QStringLiteral("8")));
    EXPECT_TRUE(idsOf(QStringLiteral("|B1|0|-1")).contains(QStringLiteral("15")));
    EXPECT_TRUE(idsOf(QStringLiteral("|B3|0|-1")).contains(QStringLiteral("15")));

    // A file of an earlier build: the table made and filled on open.
    db.reset();
    db = std::make_unique<AppDatabase>(path);
    ASSERT_TRUE(hasOrder());
    EXPECT_EQ(mismatches(), 0);
    EXPECT_EQ(listAll(), scanned);

    // A trigger lost (a build that rebuilt a table): edits it missed are mended on open.
    onWorker(*db, [](SqliteConnection &c) {
        c.exec(QStringLiteral("DROP TRIGGER control_board_entry_model_order_entry_update;"
                              "UPDATE control_board_entry SET name = 'Lost edit' WHERE id = 3"));
        return 0;
    });
    EXPECT_FALSE(hasOrder());
    EXPECT_GT(mismatches(), 0);
    db.reset();
    db = std::make_unique<AppDatabase>(path);
    ASSERT_TRUE(hasOrder());
    EXPECT_EQ(mismatches(), 0);
}

// More candidates than the limit: the list scans in order, with the few code
// matches found through their index, or with every code checked. The limit is
// lowered so that a small table crosses it.
TEST_F(MemorySearchTest, CommonTextsScanInListOrderWithTheSameAnswer)
{
    constexpr int memories = 130;
    constexpr qint64 limit = 100;
    MemoryDao *dao = &db->memoryDao();
    onWorker(*db, [=](SqliteConnection &) {
        dao->setCandidateLimit(limit);
        return 0;
    });
    test::runTask(db->transaction([](SqliteConnection &c) {
        for (int n = 0; n < memories; ++n) {
            // A few memories match "Common" by their remote's code only.
            const bool rare = n % 50 == 7;
            MemoryCompanion memory = MemoryCompanion::insert(
                (rare ? QStringLiteral("Other %1") : QStringLiteral("Common gate %1")).arg(n), 1, 1 + n % 2);
            memory.updatedAtLocal = QDateTime::fromSecsSinceEpoch(2000 + n % 50, Qt::UTC);
            const qint64 id = insertRow(c, memory);
            const QString code = (rare ? QStringLiteral("Common-code %1") : QStringLiteral("gate-CODE-%1")).arg(n);
            insertRow(c, MemoryRemoteRelationCompanion::insert(
                             id, insertRow(c, RemoteCompanion::insert("R", code, "physical"))));
        }
        return 0;
    }));
    // Many names, few codes; few names, many codes; many of both; few of both.
    const QStringList searches{"Common", "mmon gate 1", "CODE-", "gate", "on-code", "E-40", "gate 7"};
    // The common texts do cross the limit.
    const auto candidates = [&](const char *index, const QString &text) {
        return onWorker(*db, [=](SqliteConnection &c) {
            SqlQuery query(
                c, QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE \"%1\" MATCH ?").arg(QLatin1String(index)));
            query.bindAll(*TrigramSearch::matchQuery(text));
            query.next();
            return query.row().integer(0);
        });
    };
    EXPECT_GE(candidates(TrigramSearch::memoryNames, QStringLiteral("Common")), limit);
    EXPECT_GE(candidates(TrigramSearch::remoteCodes, QStringLiteral("CODE-")), limit);
    EXPECT_GE(candidates(TrigramSearch::memoryNames, QStringLiteral("gate")), limit);
    EXPECT_GE(candidates(TrigramSearch::remoteCodes, QStringLiteral("gate")), limit);
    EXPECT_LT(candidates(TrigramSearch::memoryNames, QStringLiteral("mmon gate 1")), limit);

    const QStringList withIndex = listAll(searches);
    dropIndexes();
    const QStringList scanned = listAll(searches);
    expectSameLines(withIndex, scanned);
    // "Other 7" (the 44th memory) is found by its code only.
    const auto ids = [&](const QString &key) {
        for (const QString &line : scanned) {
            if (line.startsWith(key))
                return line.mid(key.size()).split(QLatin1Char(' '));
        }
        return QStringList();
    };
    EXPECT_TRUE(ids(QStringLiteral("Common|1|0|-1: ")).contains(QStringLiteral("44")));
    EXPECT_FALSE(ids(QStringLiteral("Common|0|0|-1: ")).contains(QStringLiteral("44")));
    EXPECT_EQ(ids(QStringLiteral("Common|1|0|-1: ")).size(), memories);
}

} // namespace
} // namespace kelvora
