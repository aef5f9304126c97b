#pragma once

#include <QList>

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

    // Live types, smallest size first; the search matches the type text.
    QList<MemoryTypeData> findAll(int page, const std::optional<QString> &search) const;
    qint64 insertFromServer(const MemoryTypeCompanion &row) const;
    qint64 updateFromServer(const MemoryTypeCompanion &row) const;
};

} // namespace kelvora
