#pragma once

#include <optional>

#include <QString>
#include <QStringList>

namespace kelvora {

class SqliteConnection;

// Search indexes of memory names, remote codes and board entry names. A
// contains-search cannot use a B-tree index; these narrow it to candidate rows,
// and the list query then applies its own LIKE to them, so the answer is the
// one a full scan gives. Texts with a run of three characters go through a
// trigram index (FTS5); texts of one or two characters through a table of each
// row's two-character grams (the last one a single character), folded as LIKE
// folds. They live beside the versioned tables. Triggers only note the rows
// that change; the indexes take them in batches, so that a write costs about
// one row more whatever the length of its text.
class TrigramSearch final {
public:
    static constexpr const char *memoryNames = "memory_name_trigram";
    static constexpr const char *remoteCodes = "remote_code_trigram";
    static constexpr const char *boardEntryNames = "control_board_entry_name_trigram";

    // Creates the indexes and their triggers when any piece is missing, filled
    // from the tables. Where the engine lacks FTS5 the file opens without them.
    static void ensure(SqliteConnection &connection);
    static bool available(SqliteConnection &connection);
    // Drops every index and trigger: searches scan, as on an engine without FTS5.
    static void drop(SqliteConnection &connection);

    // Whether rows wait to be taken into an index.
    static bool hasPending(SqliteConnection &connection);
    // Takes up to limit waiting rows into each index, in one transaction per
    // index; true when rows are still waiting.
    static bool indexPending(SqliteConnection &connection, qint64 limit);
    // A search takes up to this many waiting rows in before it uses an index;
    // with more, it scans until the batches have caught up.
    static constexpr qint64 catchUpLimit = 2000;
    // Rows an index takes in at once: some tens of milliseconds. Each batch
    // is a transaction and a new segment of the trigram index, which cost
    // more than the rows themselves in batches of a few hundred.
    static constexpr qint64 batchRows = 2000;

    // The FTS5 query that finds the candidates of a LIKE "%text%": each run of
    // at least three characters without a wildcard, as a quoted phrase. None
    // when the text has no such run (the index cannot narrow it then).
    static std::optional<QString> matchQuery(const QString &text);

    // A query giving the ids of the candidate rows of a LIKE "%text%" in one of
    // the indexes above, with its parameters. None when no index narrows the
    // text (a wildcard in a short text, or the indexes missing).
    struct Candidates {
        QString select;
        QStringList args;
    };
    static std::optional<Candidates> candidates(SqliteConnection &connection, const char *index, const QString &text);
    // Above this many candidates a search text is common enough for the
    // ordered scan to fill a page quickly; below it, checking the candidates is
    // quicker. The answer is the same either way.
    static constexpr qint64 defaultCandidateLimit = 1500;
    // Whether the candidates number fewer than limit.
    static bool fewer(SqliteConnection &connection, const Candidates &candidates, qint64 limit);
};

} // namespace kelvora
