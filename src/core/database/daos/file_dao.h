#pragma once

#include "core/database/daos/dao_base.h"
#include "core/database/tables/row_records.h"

namespace kelvora {

// Statements on file. Runs on the database worker only.
class FileDao final : public DaoBase {
public:
    explicit FileDao(AppDatabase &db);

    std::optional<FileData> findOneBy(const char *column, const SqlValue &value) const;
};

} // namespace kelvora
