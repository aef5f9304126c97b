#include "core/database/daos/gateway_dao.h"

namespace kelvora {

GatewayDao::GatewayDao(AppDatabase &db) : DaoBase(db, Gateway::tableName, QString()) {}

std::optional<Gateway> GatewayDao::findOneBy(const char *column, const SqlValue &value) const
{
    return findOneByColumn<Gateway>(connection(), column, value);
}

} // namespace kelvora
