/*
 * Reads and writes user rows. It inserts and updates them from server data, matching updates by
 * e-mail, and deletes a user together with the rows that hang off them. deleteOne first collects
 * the ids of the user's memories and board entries. It then removes the dependent rows of each,
 * using two file-local helpers, inside a single transaction.
 */
#include "core/database/daos/user_dao.h"

#include "core/database/tables/table_writer.h"
#include "core/exceptions/failures/db_failures.h"

namespace kelvora {

UserDao::UserDao(AppDatabase &db) : DaoBase(db, UserData::tableName, QString()) {}

std::optional<UserData> UserDao::findOneBy(const char *column, const SqlValue &value) const
{
    return findOneByColumn<UserData>(connection(), column, value);
}

qint64 UserDao::insertFromServer(const UserCompanion &from) const
{
    UserCompanion row;
    row.serverDocumentId = from.serverDocumentId;
    row.createdAtServer = from.createdAtServer;
    row.updatedAtServer = from.updatedAtServer;
    row.firstname = from.firstname;
    row.lastname = from.lastname;
    row.email = from.email;
    // The username is filled from the e-mail, not from from.username.
    row.username = from.email;
    row.role = from.role;
    row.hasCloud = from.hasCloud;
    return insertRow(connection(), row);
}

qint64 UserDao::updateFromServer(const UserCompanion &from) const
{
    UserCompanion row;
    row.updatedAtServer = from.updatedAtServer;
    row.firstname = from.firstname;
    row.lastname = from.lastname;
    row.role = from.role;
    row.hasCloud = from.hasCloud;
    // Clearing isDeleted revives a row that was marked deleted locally.
    row.isDeleted = false;
    // email.value() throws std::bad_optional_access when the e-mail is absent. The update does not
    // report the row's id, so the row is read back by the same e-mail. If no row matched, nothing
    // was changed and DbNotFoundFailure is thrown.
    updateRows(connection(), row, QStringLiteral("\"email\" = ?"), {from.email.value()});
    const auto found = findOneBy("email", from.email.value());
    if (!found)
        throw DbNotFoundFailure(QStringLiteral("No user with e-mail ") + from.email.value());
    return found->id;
}

namespace {
// Collects the integer in the first column of every result row, with userId bound as the only
// parameter.
QList<qint64> ids(SqliteConnection &c, const QString &sql, qint64 userId)
{
    QList<qint64> out;
    SqlQuery query(c, sql);
    query.bindAll(userId);
    while (query.next())
        out.append(query.row().integer(0));
    return out;
}

// The table and column names are pasted into the statement, and each value is bound to its own
// placeholder, numbered from 1. It is only called with non-empty lists here.
void deleteWhereIn(SqliteConnection &c, const char *table, const char *column, const QList<qint64> &values)
{
    SqlQuery query(c, QStringLiteral("DELETE FROM \"%1\" WHERE \"%2\" IN (%3)")
                          .arg(QLatin1String(table), QLatin1String(column), placeholders(values.size())));
    int index = 1;
    for (qint64 v : values)
        query.bind(index++, v);
    query.execute();
}
} // namespace

void UserDao::deleteOne(qint64 userId) const
{
    SqliteConnection &c = connection();
    c.transaction([&] {
        // Both id lists are read before anything is deleted, because the entry ids come from the
        // link table that is emptied below.
        const QList<qint64> memories =
            ids(c, QStringLiteral("SELECT \"id\" FROM \"memory\" WHERE \"user\" = ?"), userId);
        const QList<qint64> entries = ids(c,
                                          QStringLiteral("SELECT \"control_board_entry\" FROM "
                                                         "\"control_board_entry_user_relation\" WHERE \"user\" = ?"),
                                          userId);
        if (!memories.isEmpty()) {
            // Buttons and remote links go before the memory rows they name, so no dependent row
            // outlives its memory.
            deleteWhereIn(c, "remote_button", "memory", memories);
            deleteWhereIn(c, "memory_remote_relation", "memory", memories);
            deleteWhereIn(c, "memory", "id", memories);
        }
        if (!entries.isEmpty()) {
            deleteWhereIn(c, "control_board_entry_model_relation", "control_board_entry", entries);
            deleteWhereIn(c, "control_board_entry_user_relation", "control_board_entry", entries);
            deleteWhereIn(c, "control_board_entry", "id", entries);
        }
        // The user row goes last, after every row that was found through its id. An exception
        // anywhere in the lambda leaves the transaction to undo the whole deletion.
        SqlQuery(c, QStringLiteral("DELETE FROM \"user\" WHERE \"id\" = ?")).bindAll(userId).execute();
    });
}

} // namespace kelvora
