#pragma once

#include "core/database/daos/dao_base.h"
#include "core/database/tables/row_records.h"

namespace kelvora {

// Statements on remote. Runs on the database worker only.
class RemoteDao final : public DaoBase {
public:
    explicit RemoteDao(AppDatabase &db);

    std::optional<RemoteData> findOneBy(const char *column, const SqlValue &value) const;
    using DaoBase::getLastSyncDate;
    using DaoBase::updateServerSyncDate;
};

} // namespace kelvora
