#pragma once

#include <QList>

#include "core/database/daos/dao_base.h"
#include "core/database/tables/row_records.h"

namespace kelvora {

// Statements on file. Only live rows are ever found. Runs on the database worker only.
class FileDao final : public DaoBase {
public:
    explicit FileDao(AppDatabase &db);

    std::optional<FileData> findOneBy(const char *column, const SqlValue &value) const;
    // Live rows whose path begins with `pathPrefix` (when given) and whose scope is `scope` (when given).
    QList<FileData> findAll(const std::optional<QString> &pathPrefix, const std::optional<QString> &scope) const;
    // The live firmware row with exactly this path (case-sensitive).
    std::optional<FileData> findOne(const QString &path) const;
    qint64 insert(const QString &path) const;
    int markAsDeleted(qint64 id) const;
};

} // namespace kelvora
