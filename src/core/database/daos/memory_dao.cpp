#include "core/database/daos/memory_dao.h"

namespace kelvora {

MemoryDao::MemoryDao(AppDatabase &db) : DaoBase(db, QStringLiteral("memories")) {}

std::optional<MemoryData> MemoryDao::findOneBy(const char *column, const SqlValue &value) const
{
    return findOneByColumn<MemoryData>(connection(), column, value);
}

std::optional<QDateTime> MemoryDao::getLastSyncDate() const
{
    return newestLocalUpdate(MemoryData::tableName);
}

void MemoryDao::updateServerSyncDate(const QDateTime &time) const
{
    setLastSyncServer(time);
}

} // namespace kelvora
