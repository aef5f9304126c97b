#include "core/database/daos/control_board_dao.h"

namespace kelvora {

ControlBoardDao::ControlBoardDao(AppDatabase &db) : DaoBase(db, ControlBoardEntryData::tableName, QStringLiteral("control-boards")) {}

std::optional<ControlBoardEntryData> ControlBoardDao::findOneBy(const char *column, const SqlValue &value) const
{
    return findOneByColumn<ControlBoardEntryData>(connection(), column, value);
}

} // namespace kelvora
