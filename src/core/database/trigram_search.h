#pragma once

#include <optional>

#include <QString>

namespace kelvora {

class SqliteConnection;

// Trigram indexes (FTS5) of memory names and remote codes. A contains-search
// cannot use a B-tree index; these narrow it to the rows that hold every
// three-character run of the text, and the list query then applies its own
// LIKE to them, so the answer is the one a full scan gives. They live beside
// the versioned tables, kept in step by triggers.
class TrigramSearch final {
public:
    static constexpr const char *memoryNames = "memory_name_trigram";
    static constexpr const char *remoteCodes = "remote_code_trigram";

    // Creates the indexes and their triggers when any piece is missing, filled
    // from the tables. Where the engine lacks FTS5 the file opens without them.
    static void ensure(SqliteConnection &connection);
    static bool available(SqliteConnection &connection);

    // The FTS5 query that finds the candidates of a LIKE "%text%": each run of
    // at least three characters without a wildcard, as a quoted phrase. None
    // when the text has no such run (the index cannot narrow it then).
    static std::optional<QString> matchQuery(const QString &text);
};

} // namespace kelvora
