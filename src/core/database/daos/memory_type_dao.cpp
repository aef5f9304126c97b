#include "core/database/daos/memory_type_dao.h"

namespace kelvora {

MemoryTypeDao::MemoryTypeDao(AppDatabase &db) : DaoBase(db, MemoryTypeData::tableName, QStringLiteral("memory-types")) {}

std::optional<MemoryTypeData> MemoryTypeDao::findOneBy(const char *column, const SqlValue &value) const
{
    return findOneByColumn<MemoryTypeData>(connection(), column, value);
}

} // namespace kelvora
