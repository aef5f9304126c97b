#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

namespace kelvora {

class SqliteConnection;

// The memory a receiver is being written with, kept from before its first
// slot until the database holds it, so that a write cut short (the window
// left, the process killed, the link lost) can be written again. One per
// receiver and account, named by its path, device id and the account's
// e-mail; a later write of that account replaces it, another account's stays.
// Kept in a table beside the versioned ones, made when the file opens, so that
// a file of an earlier build opens unchanged and both builds share it.
class PendingMemoryWrites final {
public:
    // Makes the table, or gives an earlier one its account; a file that may
    // not be written is left as it is until it may.
    static void ensure(SqliteConnection &connection);

    struct Kept {
        QString memory;
        // When the receiver was last written whole on this machine under
        // another account, after this write was cut short.
        std::optional<QDateTime> writtenSince;
    };

    static void keep(SqliteConnection &connection, const QString &path, const QString &deviceId, const QString &account,
                     const QString &memory);
    static std::optional<Kept> find(SqliteConnection &connection, const QString &path, const QString &deviceId,
                                    const QString &account);
    // The receiver now holds a whole memory written under `account`: every
    // other account's kept write of it is told so.
    static void markWrittenSince(SqliteConnection &connection, const QString &path, const QString &deviceId,
                                 const QString &account, const QDateTime &at);
    static void forget(SqliteConnection &connection, const QString &path, const QString &deviceId,
                       const QString &account);
};

} // namespace kelvora
