#include "core/database/daos/memory_type_dao.h"

namespace kelvora {

MemoryTypeDao::MemoryTypeDao(AppDatabase &db) : DaoBase(db, QStringLiteral("memory-types")) {}

std::optional<MemoryTypeData> MemoryTypeDao::findOneBy(const char *column, const SqlValue &value) const
{
    return findOneByColumn<MemoryTypeData>(connection(), column, value);
}

std::optional<QDateTime> MemoryTypeDao::getLastSyncDate() const
{
    return newestLocalUpdate(MemoryTypeData::tableName);
}

void MemoryTypeDao::updateServerSyncDate(const QDateTime &time) const
{
    setLastSyncServer(time);
}

} // namespace kelvora
