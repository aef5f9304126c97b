#include "core/database/daos/memory_dao.h"

namespace kelvora {

MemoryDao::MemoryDao(AppDatabase &db) : DaoBase(db, MemoryData::tableName, QStringLiteral("memories")) {}

std::optional<MemoryData> MemoryDao::findOneBy(const char *column, const SqlValue &value) const
{
    return findOneByColumn<MemoryData>(connection(), column, value);
}

} // namespace kelvora
