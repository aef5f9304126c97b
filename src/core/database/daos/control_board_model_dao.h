#pragma once

#include "core/database/daos/dao_base.h"
#include "core/database/tables/row_records.h"

namespace kelvora {

// Statements on control_board_model. Runs on the database worker only.
class ControlBoardModelDao final : public DaoBase {
public:
    explicit ControlBoardModelDao(AppDatabase &db);

    std::optional<ControlBoardModelData> findOneBy(const char *column, const SqlValue &value) const;
    using DaoBase::getLastSyncDate;
    using DaoBase::updateServerSyncDate;

    qint64 insertFromServer(const ControlBoardModelCompanion &row) const;
    // Matches by external code; throws when no row has it afterwards.
    qint64 updateFromServer(const ControlBoardModelCompanion &row) const;
};

} // namespace kelvora
