/*
 * Sorts SQLite errors into the three machine-side database failures and gives each reason its
 * translation key.
 */
#include "core/exceptions/failures/local_database_failure.h"

#include <sqlite3.h>

#include "core/database/sqlite/sqlite_error.h"

namespace kelvora {

QString LocalDatabaseFailure::translationKey() const
{
    switch (m_reason) {
    case Reason::diskFull:
        return QStringLiteral("failures.local_database_full");
    case Reason::readOnly:
        return QStringLiteral("failures.local_database_read_only");
    case Reason::locked:
        // locked breaks out so that the return after the switch covers it and any other value.
        break;
    }
    return QStringLiteral("failures.local_database_locked");
}

std::optional<LocalDatabaseFailure> LocalDatabaseFailure::of(std::exception_ptr error, const QString &file)
{
    try {
        // Rethrowing is how the stored exception's type is tested; an existing
        // LocalDatabaseFailure passes through unchanged.
        std::rethrow_exception(error);
    } catch (const LocalDatabaseFailure &failure) {
        return failure;
    } catch (const SqliteError &sqlite) {
        const QString message = QString::fromUtf8(sqlite.what()) + QStringLiteral(" (") + file + u')';
        // The primary code chooses the reason: SQLITE_CANTOPEN becomes readOnly, and SQLITE_BUSY
        // becomes locked.
        switch (sqlite.primaryCode()) {
        case SQLITE_FULL:
            return LocalDatabaseFailure(message, Reason::diskFull, file);
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_CANTOPEN:
            return LocalDatabaseFailure(message, Reason::readOnly, file);
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return LocalDatabaseFailure(message, Reason::locked, file);
        case SQLITE_IOERR:
            // A write that the disk refused for want of room.
            if (sqlite.code() == SQLITE_IOERR_WRITE || sqlite.code() == SQLITE_IOERR_FSYNC)
                return LocalDatabaseFailure(message, Reason::diskFull, file);
            // Other I/O errors, and every code not listed, are left to the caller as errors of the
            // data or the statement.
            return std::nullopt;
        default:
            return std::nullopt;
        }
    } catch (...) {
        // An exception that is not from SQLite is no database failure.
        return std::nullopt;
    }
}

} // namespace kelvora
