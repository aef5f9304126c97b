#pragma once

#include "core/database/daos/dao_base.h"
#include "core/database/tables/row_records.h"

namespace kelvora {

// Statements on control_board_entry. Runs on the database worker only.
class ControlBoardDao final : public DaoBase {
public:
    explicit ControlBoardDao(AppDatabase &db);

    std::optional<ControlBoardEntryData> findOneBy(const char *column, const SqlValue &value) const;
    using DaoBase::getLastSyncDate;
    using DaoBase::updateServerSyncDate;
};

} // namespace kelvora
