#pragma once

#include "core/database/daos/dao_base.h"
#include "core/database/tables/row_records.h"

namespace kelvora {

// Statements on remote_button. Runs on the database worker only.
class RemoteButtonDao final : public DaoBase {
public:
    explicit RemoteButtonDao(AppDatabase &db);

    std::optional<RemoteButtonData> findOneBy(const char *column, const SqlValue &value) const;
};

} // namespace kelvora
