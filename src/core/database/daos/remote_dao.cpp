#include "core/database/daos/remote_dao.h"

namespace kelvora {

RemoteDao::RemoteDao(AppDatabase &db) : DaoBase(db, RemoteData::tableName, QStringLiteral("remotes")) {}

std::optional<RemoteData> RemoteDao::findOneBy(const char *column, const SqlValue &value) const
{
    return findOneByColumn<RemoteData>(connection(), column, value);
}

} // namespace kelvora
