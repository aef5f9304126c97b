#pragma once

#include <QCoroTask>

#include "models/api/dto/control_board_model_api_dto.h"
#include "models/db/dto/board_db_dtos.h"
#include "repositories/offline_repository.h"

namespace kelvora {

class AppDatabase;
struct ControlBoardModelCompanion;

// Board models in the local database. The static forms run on the database
// worker (inside a job or transaction); the others post them and are awaited.
class ControlBoardModelOfflineRepository final : private OfflineRepository {
public:
    using OfflineRepository::OfflineRepository;

    // The row of a record the cloud service sent: server ids, external code, name and the settings as compact JSON
    // text.
    static ControlBoardModelCompanion toRow(const ControlBoardModelApiDTO &record);

    static ControlBoardModelDbDTO findOneByBoardId(AppDatabase &db, const QString &boardId);
    static bool existsFromServer(AppDatabase &db, const QString &documentId);
    static qint64 createFromServer(AppDatabase &db, const ControlBoardModelApiDTO &record);
    static qint64 updateFromServer(AppDatabase &db, const ControlBoardModelApiDTO &record);

    QCoro::Task<ControlBoardModelDbDTO> findOneByBoardId(QString boardId) const;
    QCoro::Task<bool> existsFromServer(QString documentId) const;
    QCoro::Task<qint64> createFromServer(ControlBoardModelApiDTO record) const;
    QCoro::Task<qint64> updateFromServer(ControlBoardModelApiDTO record) const;
    QCoro::Task<std::optional<QDateTime>> getLastSyncDate() const;
    QCoro::Task<> updateServerSyncDate() const;
};

} // namespace kelvora
