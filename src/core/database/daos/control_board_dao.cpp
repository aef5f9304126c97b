/*
 * Reads and writes board entries for the application's SQLite file. Reads go through `select`,
 * which takes a WHERE text, its bound values and a tail, puts a fixed join in front, and returns
 * each entry with its owning user and its model. `findAll` picks that join and builds the filters
 * for one page. Local edits stamp `updatedAtLocal` and set `toExport` so the next export sends the
 * row. Server pulls write the server's fields without setting either of those.
 */
#include "core/database/daos/control_board_dao.h"

#include "core/database/board_entry_model_order.h"
#include "core/database/tables/table_writer.h"
#include "core/database/trigram_search.h"

namespace kelvora {

namespace {
// These must match the prefixes passed as the third argument to `selectColumns` in `select`, since
// `fromRow` finds each table's columns by them.
const QByteArray kEntry = "e";
const QByteArray kUser = "u";
const QByteArray kModel = "m";
} // namespace

ControlBoardDao::ControlBoardDao(AppDatabase &db)
    : DaoBase(db, ControlBoardEntryData::tableName, QStringLiteral("control-boards"))
{
}

std::optional<ControlBoardEntryData> ControlBoardDao::findOneBy(const char *column, const SqlValue &value) const
{
    return findOneByColumn<ControlBoardEntryData>(connection(), column, value);
}

QList<ControlBoardEntryJoined> ControlBoardDao::select(const QString &where, const std::vector<SqlValue> &args,
                                                       const QString &tail, bool byModelOrder) const
{
    // Built once per process. Inner joins drop an entry that has no owner link or no model link.
    // An entry with two such links comes back once for each pairing.
    static const QString columns =
        QStringLiteral("SELECT ") +
        selectColumns(QStringLiteral("control_board_entry"), QStringLiteral("e"), QStringLiteral("e")) +
        QStringLiteral(", ") + selectColumns(QStringLiteral("user"), QStringLiteral("u"), QStringLiteral("u")) +
        QStringLiteral(", ") +
        selectColumns(QStringLiteral("control_board_model"), QStringLiteral("m"), QStringLiteral("m"));
    static const QString owner =
        QStringLiteral(" INNER JOIN \"control_board_entry_user_relation\" ur ON ur.\"control_board_entry\" = e.\"id\""
                       " INNER JOIN \"user\" u ON u.\"id\" = ur.\"user\"");
    static const QString head =
        columns + QStringLiteral(" FROM \"control_board_entry\" e") + owner +
        QStringLiteral(" INNER JOIN \"control_board_entry_model_relation\" mr ON mr.\"control_board_entry\" = e.\"id\""
                       " INNER JOIN \"control_board_model\" m ON m.\"id\" = mr.\"control_board_model\"");
    // The model order's rows stand for the model links, one each.
    static const QString modelOrderHead =
        columns +
        QStringLiteral(" FROM \"%1\" o INNER JOIN \"control_board_entry\" e ON e.\"id\" = o.\"control_board_entry\"")
            .arg(QLatin1String(BoardEntryModelOrder::table)) +
        owner + QStringLiteral(" INNER JOIN \"control_board_model\" m ON m.\"id\" = o.\"control_board_model\"");
    // `where` and `tail` are spliced in as raw text, and `args` fill their `?` marks from 1 in the
    // order given. This is why `findAll` pushes the limit and offset last, after every filter
    // value.
    SqlQuery query(connection(), (byModelOrder ? modelOrderHead : head) + QStringLiteral(" WHERE ") + where + tail);
    int index = 1;
    for (const SqlValue &arg : args)
        query.bind(index++, arg);
    QList<ControlBoardEntryJoined> rows;
    while (query.next())
        rows.append({ControlBoardEntryData::fromRow(query.row(), kEntry), UserData::fromRow(query.row(), kUser),
                     ControlBoardModelData::fromRow(query.row(), kModel)});
    return rows;
}

QList<ControlBoardEntryJoined> ControlBoardDao::findAll(int page, const std::optional<QString> &search,
                                                        const std::optional<QString> &boardId,
                                                        const std::optional<qint64> &userId) const
{
    // An empty search counts as no search.
    const bool searching = search && !search->isEmpty();
    // A rare text is checked on its index candidates only; a common one is
    // found soonest in list order.
    std::optional<TrigramSearch::Candidates> candidates =
        searching ? TrigramSearch::candidates(connection(), TrigramSearch::boardEntryNames, *search) : std::nullopt;
    // A text with too many index candidates is searched by LIKE alone, walking the list.
    if (candidates && !TrigramSearch::fewer(connection(), *candidates, TrigramSearch::defaultCandidateLimit))
        candidates.reset();
    // In list order, one model's entries walk that model's rows, which hold
    // the deleted flag and the name: the entries of other models are never
    // read. A few candidates are quicker found through the links.
    const bool byModelOrder = boardId && !candidates && BoardEntryModelOrder::available(connection());
    // The order table holds copies of `is_deleted` and `name`, so in that mode the tests read them
    // there and skip the entry row. For example, with user 7, board "B1" and search "pump", the
    // filter becomes `o.is_deleted = 0 AND ur.user = ? AND m.external_code = ? AND o.name LIKE ?`,
    // with args 7, "B1", the pattern, limit and offset.
    const QString tested = byModelOrder ? QStringLiteral("o") : QStringLiteral("e");
    QString where = tested + QStringLiteral(".\"is_deleted\" = 0");
    std::vector<SqlValue> args;
    if (userId) {
        where += QStringLiteral(" AND ur.\"user\" = ?");
        args.emplace_back(*userId);
    }
    if (boardId) {
        where += QStringLiteral(" AND m.\"external_code\" = ?");
        args.emplace_back(*boardId);
    }
    // The candidate select has its own placeholders, so its args are pushed here to sit between
    // the board code and the LIKE pattern, matching where the text appears.
    if (candidates) {
        where += QStringLiteral(" AND e.\"id\" IN (%1)").arg(candidates->select);
        for (const QString &arg : candidates->args)
            args.emplace_back(arg);
    }
    if (searching) {
        where += QStringLiteral(" AND %1.\"name\" LIKE ?").arg(tested);
        args.emplace_back(likePattern(*search));
    }
    const auto [limit, offset] = pageBounds(page);
    args.emplace_back(limit);
    args.emplace_back(offset);
    // Entries of one time keep the order of their ids either way, as the list's index holds them.
    const QString order = byModelOrder ? QStringLiteral("o.\"list_order\" DESC, o.\"control_board_entry\"")
                                       : serverOrder(QStringLiteral("e"));
    return select(where, args, QStringLiteral(" ORDER BY ") + order + QStringLiteral(" LIMIT ? OFFSET ?"),
                  byModelOrder);
}

std::optional<ControlBoardEntryJoined> ControlBoardDao::findOne(qint64 id) const
{
    // Any entry with at least one owner link and one model link matches. With several links,
    // `LIMIT 1` without ORDER BY returns whichever pairing comes first.
    const auto rows = select(QStringLiteral("e.\"id\" = ?"), {id}, QStringLiteral(" LIMIT 1"));
    return rows.isEmpty() ? std::nullopt : std::optional(rows.first());
}

QList<ControlBoardEntryJoined> ControlBoardDao::findAllToExport() const
{
    // No `is_deleted` test and no page limit: soft-deleted rows still waiting for export are
    // included.
    return select(QStringLiteral("e.\"to_export\" = 1"), {});
}

// `createdAtServer` is taken from the local clock, so a new entry has a creation time before any
// server has seen it.
qint64 ControlBoardDao::insert(const QString &name, const QString &address, const QString &configuration,
                               const QString &firmwareVersion) const
{
    ControlBoardEntryCompanion row = ControlBoardEntryCompanion::insert(name, address);
    row.configuration = configuration;
    row.firmwareVersion = firmwareVersion;
    const QDateTime now = storeNow();
    row.updatedAtLocal = now;
    row.createdAtServer = ServerTime::fromDateTime(now);
    row.toExport = true;
    const qint64 id = insertRow(connection(), row);
    noteCreatedHere(id);
    return id;
}

// The stored row is read before the write so `changing` can compare old and new name and address.
// If the id is missing, no edit is noted, the update touches no row, and the id is still returned.
qint64 ControlBoardDao::updateLocal(qint64 id, const QString &name, const QString &address) const
{
    ControlBoardEntryCompanion row;
    row.name = name;
    row.address = address;
    row.updatedAtLocal = storeNow();
    row.toExport = true;
    if (const std::optional<ControlBoardEntryData> before = findOneBy("id", id))
        noteLocalEdit(id, changing({{"name", before->name != name}, {"address", before->address != address}}));
    updateRows(connection(), row, QStringLiteral("\"id\" = ?"), {id});
    return id;
}

// Only a soft delete: the row stays, marked deleted and queued for export, and the `is_deleted =
// 0` filter hides it from lists.
void ControlBoardDao::deleteLocal(qint64 id) const
{
    ControlBoardEntryCompanion row;
    row.isDeleted = true;
    row.toExport = true;
    row.updatedAtLocal = storeNow();
    noteLocalEdit(id, {QStringLiteral("is_deleted")});
    updateRows(connection(), row, QStringLiteral("\"id\" = ?"), {id});
}

// Neither `toExport` nor `updatedAtLocal` is set, so saving server ids does not queue the row for
// export again or move it in the list.
qint64 ControlBoardDao::updateServerMetadata(qint64 id, qint64 serverId, const QString &documentId) const
{
    ControlBoardEntryCompanion row;
    row.serverId = serverId;
    row.serverDocumentId = documentId;
    updateRows(connection(), row, QStringLiteral("\"id\" = ?"), {id});
    return id;
}

// Setting `updatedAtLocal` here changes the list order key of an entry that has no server time
// yet. That moves it in the list and fires the order table's entry-update trigger.
void ControlBoardDao::markAsExported(const QList<qint64> &ids) const
{
    if (ids.isEmpty())
        return;
    std::vector<SqlValue> args(ids.begin(), ids.end());
    ControlBoardEntryCompanion row;
    row.toExport = false;
    row.updatedAtLocal = storeNow();
    updateRows(connection(), row, QStringLiteral("\"id\" IN (") + placeholders(ids.size()) + QLatin1Char(')'), args);
    forgetLocalEdits(ids);
}

// Adds one `?` for the user id, which the caller must bind. Its alias `o` names the user link only
// inside the subquery.
QString ControlBoardDao::ownerCondition(const QString &alias) const
{
    return QStringLiteral("EXISTS (SELECT 1 FROM \"control_board_entry_user_relation\" o WHERE "
                          "o.\"control_board_entry\" = %1.\"id\" AND o.\"user\" = ?)")
        .arg(alias);
}

// The delete and insert run in one transaction, so each entry ends with a single model link, or
// keeps its old one if the insert throws. The link triggers drop and add the matching order-table
// rows. Returns the new link's id.
qint64 ControlBoardDao::insertOrReplaceModel(qint64 entryId, qint64 modelId) const
{
    return connection().transaction([&] {
        SqlQuery(connection(), QStringLiteral("DELETE FROM \"control_board_entry_model_relation\" WHERE "
                                              "\"control_board_entry\" = ?"))
            .bindAll(entryId)
            .execute();
        return insertRow(connection(), ControlBoardEntryModelRelationCompanion::insert(entryId, modelId));
    });
}

// Same delete-then-insert rule as the model link, applied to the owning user.
qint64 ControlBoardDao::insertOrReplaceUser(qint64 entryId, qint64 userId) const
{
    return connection().transaction([&] {
        SqlQuery(connection(),
                 QStringLiteral("DELETE FROM \"control_board_entry_user_relation\" WHERE \"control_board_entry\" = ?"))
            .bindAll(entryId)
            .execute();
        return insertRow(connection(), ControlBoardEntryUserRelationCompanion::insert(entryId, userId));
    });
}

// Neither `toExport` nor `updatedAtLocal` is set, so a row pulled from the server is not sent back
// on the next export.
qint64 ControlBoardDao::insertFromServer(const ControlBoardEntryCompanion &from) const
{
    ControlBoardEntryCompanion row;
    row.serverId = from.serverId;
    row.serverDocumentId = from.serverDocumentId;
    row.createdAtServer = from.createdAtServer;
    row.updatedAtServer = from.updatedAtServer;
    row.isDeleted = from.isDeleted;
    row.name = from.name;
    row.address = from.address;
    row.configuration = from.configuration;
    row.firmwareVersion = from.firmwareVersion;
    return insertRow(connection(), row);
}

// `from.id` must hold the local id, or `value()` throws `std::bad_optional_access`. Only the
// server time, deleted flag, name and address are passed to `mergeFromServer`. The configuration
// and firmware version sent by the server are not.
qint64 ControlBoardDao::updateFromServer(const ControlBoardEntryCompanion &from) const
{
    ControlBoardEntryCompanion row;
    row.updatedAtServer = from.updatedAtServer;
    row.isDeleted = from.isDeleted;
    row.name = from.name;
    row.address = from.address;
    mergeFromServer(row, from.id.value());
    return from.id.value();
}

} // namespace kelvora
