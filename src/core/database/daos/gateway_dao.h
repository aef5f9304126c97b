#pragma once

#include "core/database/daos/dao_base.h"
#include "core/database/tables/row_records.h"

namespace kelvora {

// Statements on gateways. Runs on the database worker only.
class GatewayDao final : public DaoBase {
public:
    explicit GatewayDao(AppDatabase &db);

    std::optional<Gateway> findOneBy(const char *column, const SqlValue &value) const;
    qint64 insertFromServer(const GatewaysCompanion &row) const;
    qint64 updateFromServer(const GatewaysCompanion &row) const;

    // Either build's file: the row id of a gateway, deleted rows included.
    std::optional<qint64> findRowIdByGatewayId(const QString &gatewayId) const;

    // The earlier build's file, whose gateways point to board entries.
    qint64 insertFromServer(const previous::GatewaysCompanion &row) const;
    // Writes the server update time and the entry link where the row has them, and clears the deleted mark.
    qint64 updateFromServer(const previous::GatewaysCompanion &row) const;
    // The gateway with the model of the entry it is linked to; a gateway
    // without an entry, or whose entry has no model, is not found.
    std::optional<std::pair<previous::Gateway, ControlBoardModelData>>
    findOneByGatewayId(const QString &gatewayId) const;
    // Removes the rows, without a deletion mark; gives how many.
    int deleteAllByControlBoardEntry(qint64 entryRowId) const;
};

} // namespace kelvora
