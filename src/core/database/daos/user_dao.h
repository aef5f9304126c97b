#pragma once

#include "core/database/daos/dao_base.h"
#include "core/database/tables/row_records.h"

namespace kelvora {

// Statements on user. Runs on the database worker only.
class UserDao final : public DaoBase {
public:
    explicit UserDao(AppDatabase &db);

    std::optional<UserData> findOneBy(const char *column, const SqlValue &value) const;
    qint64 insertFromServer(const UserCompanion &row) const;
    // Matches by e-mail; throws when no row has it afterwards.
    qint64 updateFromServer(const UserCompanion &row) const;
    // Removes the user with its memories (buttons and remote links included) and
    // its board entries (links included), in one transaction. Remotes stay.
    void deleteOne(qint64 userId) const;
};

} // namespace kelvora
