#pragma once

#include "core/database/daos/dao_base.h"
#include "core/database/tables/row_records.h"

namespace kelvora {

// Statements on memory. Runs on the database worker only.
class MemoryDao final : public DaoBase {
public:
    explicit MemoryDao(AppDatabase &db);

    std::optional<MemoryData> findOneBy(const char *column, const SqlValue &value) const;
    using DaoBase::getLastSyncDate;
    using DaoBase::updateServerSyncDate;
};

} // namespace kelvora
