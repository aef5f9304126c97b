#pragma once

#include <optional>

#include <QString>

namespace kelvora {

class SqliteConnection;

// The memory a receiver is being written with, kept from before its first
// slot until the database holds it, so that a write cut short (the window
// left, the process killed, the link lost) can be written again. One per
// receiver, named by its path and device id; a later write replaces it. Kept
// in a table beside the versioned ones, made when the file opens, so that a
// file of an earlier build opens unchanged and both builds share it.
class PendingMemoryWrites final {
public:
    static void ensure(SqliteConnection &connection);

    static void keep(SqliteConnection &connection, const QString &path, const QString &deviceId, const QString &memory);
    static std::optional<QString> find(SqliteConnection &connection, const QString &path, const QString &deviceId);
    static void forget(SqliteConnection &connection, const QString &path, const QString &deviceId);
};

} // namespace kelvora
