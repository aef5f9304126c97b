#pragma once

#include <QList>

#include "core/database/daos/dao_base.h"
#include "core/database/tables/row_records.h"

namespace kelvora {

// A board entry with its owner and its model (inner joins).
struct ControlBoardEntryJoined {
    ControlBoardEntryData entry;
    UserData user;
    ControlBoardModelData model;
};

// Statements on control_board_entry and its two link tables. Runs on the database worker only.
class ControlBoardDao final : public DaoBase {
public:
    explicit ControlBoardDao(AppDatabase &db);

    std::optional<ControlBoardEntryData> findOneBy(const char *column, const SqlValue &value) const;
    using DaoBase::getLastSyncDate;
    using DaoBase::updateServerSyncDate;

    // Live entries, server order; `boardId` matches the model's external code,
    // `userId` the owner's row id.
    QList<ControlBoardEntryJoined> findAll(int page, const std::optional<QString> &search,
                                           const std::optional<QString> &boardId,
                                           const std::optional<qint64> &userId = std::nullopt) const;
    std::optional<ControlBoardEntryJoined> findOne(qint64 id) const;
    QList<ControlBoardEntryJoined> findAllToExport() const;
    qint64 insert(const QString &name, const QString &address, const QString &configuration,
                  const QString &firmwareVersion) const;
    qint64 updateLocal(qint64 id, const QString &name, const QString &address) const;
    void deleteLocal(qint64 id) const;
    qint64 updateServerMetadata(qint64 id, qint64 serverId, const QString &documentId) const;
    void markAsExported(const QList<qint64> &ids) const;
    qint64 insertOrReplaceModel(qint64 entryId, qint64 modelId) const;
    qint64 insertOrReplaceUser(qint64 entryId, qint64 userId) const;
    qint64 insertFromServer(const ControlBoardEntryCompanion &row) const;
    qint64 updateFromServer(const ControlBoardEntryCompanion &row) const;

protected:
    QString ownerCondition(const QString &alias) const override;

private:
    QList<ControlBoardEntryJoined> select(const QString &where, const std::vector<SqlValue> &args,
                                          const QString &tail = {}, bool byModelOrder = false) const;
};

} // namespace kelvora
