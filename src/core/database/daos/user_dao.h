#pragma once

#include "core/database/daos/dao_base.h"
#include "core/database/tables/row_records.h"

namespace kelvora {

// Statements on user. Runs on the database worker only.
class UserDao final : public DaoBase {
public:
    explicit UserDao(AppDatabase &db);

    std::optional<UserData> findOneBy(const char *column, const SqlValue &value) const;
};

} // namespace kelvora
