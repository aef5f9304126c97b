/*
 * Writes control_board_model rows received from the server. An insert copies the server identity,
 * external code, settings and name. An update matches on external code, rewrites settings and
 * name, clears the deleted mark, and then reads the row again to return its id.
 */
#include "core/database/daos/control_board_model_dao.h"

#include "core/database/tables/table_writer.h"
#include "core/exceptions/failures/db_failures.h"

namespace kelvora {

ControlBoardModelDao::ControlBoardModelDao(AppDatabase &db)
    : DaoBase(db, ControlBoardModelData::tableName, QStringLiteral("control-board-models"))
{
}

std::optional<ControlBoardModelData> ControlBoardModelDao::findOneBy(const char *column, const SqlValue &value) const
{
    return findOneByColumn<ControlBoardModelData>(connection(), column, value);
}

qint64 ControlBoardModelDao::insertFromServer(const ControlBoardModelCompanion &from) const
{
    // A fresh companion, so it carries only the fields copied below from the server row.
    ControlBoardModelCompanion row;
    row.serverId = from.serverId;
    row.serverDocumentId = from.serverDocumentId;
    row.externalCode = from.externalCode;
    row.settings = from.settings;
    row.name = from.name;
    return insertRow(connection(), row);
}

qint64 ControlBoardModelDao::updateFromServer(const ControlBoardModelCompanion &from) const
{
    ControlBoardModelCompanion row;
    row.settings = from.settings;
    row.name = from.name;
    row.isDeleted = false;
    // externalCode must be set, since value() throws std::bad_optional_access otherwise. An update
    // that matches no row raises nothing here; the lookup below catches that case.
    updateRows(connection(), row, QStringLiteral("\"external_code\" = ?"), {from.externalCode.value()});
    // The row's id is read back by the same external code, and its absence is reported as a
    // not-found failure.
    const auto found = findOneBy("external_code", from.externalCode.value());
    if (!found)
        throw DbNotFoundFailure(QStringLiteral("No board model with external code ") + from.externalCode.value());
    return found->id;
}

} // namespace kelvora
