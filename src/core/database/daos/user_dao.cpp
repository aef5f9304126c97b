#include "core/database/daos/user_dao.h"

namespace kelvora {

UserDao::UserDao(AppDatabase &db) : DaoBase(db, UserData::tableName, QString()) {}

std::optional<UserData> UserDao::findOneBy(const char *column, const SqlValue &value) const
{
    return findOneByColumn<UserData>(connection(), column, value);
}

} // namespace kelvora
