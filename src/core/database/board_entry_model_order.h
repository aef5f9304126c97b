#pragma once

namespace kelvora {

class SqliteConnection;

// Board entries of each model in list order, with what a search tests of them
// (the deleted flag and the name). The model sits in a link table, so no index
// of the entries can put one model's rows together in list order: the list of
// one model would walk every entry above its page, and a search clustered low
// in the list walked tens of thousands. This table is that index, kept by
// triggers on the entries and their model links: one row per link whose entry
// exists, so that its join gives the rows and order the links' join gives.
// Made and filled when the file opens, beside the versioned tables.
class BoardEntryModelOrder final {
public:
    static constexpr const char *table = "control_board_entry_model_order";

    // Creates and fills the table and its triggers when any piece is missing.
    // Where it cannot (a file opened read-only), lists take the links instead.
    static void ensure(SqliteConnection &connection);
    // Whether the table and all its triggers are there.
    static bool available(SqliteConnection &connection);
    // Drops the table and its triggers: one model's list scans the whole list.
    static void drop(SqliteConnection &connection);
};

} // namespace kelvora
