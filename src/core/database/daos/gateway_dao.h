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
};

} // namespace kelvora
