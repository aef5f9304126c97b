#include "core/database/daos/file_dao.h"

namespace kelvora {

FileDao::FileDao(AppDatabase &db) : DaoBase(db, FileData::tableName, QString()) {}

std::optional<FileData> FileDao::findOneBy(const char *column, const SqlValue &value) const
{
    return findOneByColumn<FileData>(connection(), column, value, true);
}

} // namespace kelvora
