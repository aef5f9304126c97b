#include "core/database/daos/remote_dao.h"

namespace kelvora {

RemoteDao::RemoteDao(AppDatabase &db) : DaoBase(db, QStringLiteral("remotes")) {}

std::optional<RemoteData> RemoteDao::findOneBy(const char *column, const SqlValue &value) const
{
    return findOneByColumn<RemoteData>(connection(), column, value);
}

std::optional<QDateTime> RemoteDao::getLastSyncDate() const
{
    return newestLocalUpdate(RemoteData::tableName);
}

void RemoteDao::updateServerSyncDate(const QDateTime &time) const
{
    setLastSyncServer(time);
}

} // namespace kelvora
