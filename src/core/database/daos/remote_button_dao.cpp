#include "core/database/daos/remote_button_dao.h"

namespace kelvora {

RemoteButtonDao::RemoteButtonDao(AppDatabase &db) : DaoBase(db, RemoteButtonData::tableName, QStringLiteral("remote-buttons")) {}

std::optional<RemoteButtonData> RemoteButtonDao::findOneBy(const char *column, const SqlValue &value) const
{
    return findOneByColumn<RemoteButtonData>(connection(), column, value);
}

} // namespace kelvora
