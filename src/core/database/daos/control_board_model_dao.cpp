#include "core/database/daos/control_board_model_dao.h"

namespace kelvora {

ControlBoardModelDao::ControlBoardModelDao(AppDatabase &db) : DaoBase(db, ControlBoardModelData::tableName, QStringLiteral("control-board-models")) {}

std::optional<ControlBoardModelData> ControlBoardModelDao::findOneBy(const char *column, const SqlValue &value) const
{
    return findOneByColumn<ControlBoardModelData>(connection(), column, value);
}

} // namespace kelvora
