#pragma once

#include "core/database/daos/dao_base.h"
#include "core/database/tables/row_records.h"

namespace kelvora {

// Statements on memory_type. Runs on the database worker only.
class MemoryTypeDao final : public DaoBase {
public:
    explicit MemoryTypeDao(AppDatabase &db);

    std::optional<MemoryTypeData> findOneBy(const char *column, const SqlValue &value) const;
    using DaoBase::getLastSyncDate;
    using DaoBase::updateServerSyncDate;
};

} // namespace kelvora
