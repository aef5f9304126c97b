#include "core/database/daos/control_board_dao.h"

namespace kelvora {

ControlBoardDao::ControlBoardDao(AppDatabase &db) : DaoBase(db, QStringLiteral("control-boards")) {}

std::optional<ControlBoardEntryData> ControlBoardDao::findOneBy(const char *column, const SqlValue &value) const
{
    return findOneByColumn<ControlBoardEntryData>(connection(), column, value);
}

std::optional<QDateTime> ControlBoardDao::getLastSyncDate() const
{
    return newestLocalUpdate(ControlBoardEntryData::tableName);
}

void ControlBoardDao::updateServerSyncDate(const QDateTime &time) const
{
    setLastSyncServer(time);
}

} // namespace kelvora
