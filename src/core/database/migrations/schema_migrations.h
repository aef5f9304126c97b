#pragma once

#include <stdexcept>

namespace kelvora {

class SqliteConnection;

// A stored schema version that no step leads from.
class UnknownMigrationError : public std::invalid_argument {
public:
    explicit UnknownMigrationError(int version);
};

// A file that a newer build has already taken past this build's schema.
class NewerSchemaError : public std::runtime_error {
public:
    NewerSchemaError(int stored, int supported);
};

// Brings a file from `from` to `to`, one version at a time. Each step and its
// user_version are one transaction, so an interrupted upgrade resumes at the
// step that did not finish.
void upgradeSchema(SqliteConnection &connection, int from, int to);

} // namespace kelvora
