#pragma once

#include <QCoroTask>

#include "models/api/dto/control_board_entry_api_dto.h"
#include "models/db/dto/board_db_dtos.h"
#include "models/db/requests/db_requests.h"
#include "models/requests/find_all_request.h"
#include "models/responses/find_all_response.h"
#include "repositories/offline_repository.h"

namespace kelvora {

class AppDatabase;
struct ControlBoardEntryCompanion;

// Saved board entries in the local database (static forms: on the database worker).
class ControlBoardEntryOfflineRepository final : private OfflineRepository {
public:
    using OfflineRepository::OfflineRepository;

    // The row of a record the cloud service sent: server ids and dates, deletion mark, name, address, configuration and
    // firmware version; the owner and model links are the repository's.
    static ControlBoardEntryCompanion toRow(const ControlBoardEntryApiDTO &record);

    // Filters: "search" (text), "boardId" (text), "userId" (integer: the owner).
    static FindAllResponse<ControlBoardEntrySimpleDbDTO> findAll(AppDatabase &db, const FindAllRequest &request);
    static ControlBoardEntryDbDTO findOne(AppDatabase &db, qint64 id);
    // Inserts the entry and links it to its user and model, all or nothing.
    static ControlBoardEntryDbDTO create(AppDatabase &db, const CreateControlBoardEntryDbRequest &request,
                                         qint64 userId);
    static ControlBoardEntryDbDTO update(AppDatabase &db, const UpdateControlBoardEntryDbRequest &request);
    static void remove(AppDatabase &db, qint64 id);
    static QList<ControlBoardEntryDbDTO> findAllToExport(AppDatabase &db);
    static void markAsExported(AppDatabase &db, const QList<qint64> &ids);
    static bool existsFromServer(AppDatabase &db, const QString &documentId);
    static qint64 createFromServer(AppDatabase &db, const ControlBoardEntryApiDTO &record);
    static qint64 updateFromServer(AppDatabase &db, const ControlBoardEntryApiDTO &record);
    static void linkModel(AppDatabase &db, qint64 entryId, qint64 modelId);
    static void linkUser(AppDatabase &db, qint64 entryId, qint64 userId);

    QCoro::Task<FindAllResponse<ControlBoardEntrySimpleDbDTO>> findAll(FindAllRequest request) const;
    QCoro::Task<ControlBoardEntryDbDTO> findOne(qint64 id) const;
    // Owned by the signed-in user.
    // Owned by the signed-in user of the e-mail the caller reads from the application state.
    QCoro::Task<ControlBoardEntryDbDTO> create(CreateControlBoardEntryDbRequest request,
                                               std::optional<QString> email) const;
    QCoro::Task<ControlBoardEntryDbDTO> update(UpdateControlBoardEntryDbRequest request) const;
    // A soft delete that the next upload carries.
    QCoro::Task<> remove(qint64 id) const;
    QCoro::Task<QList<ControlBoardEntryDbDTO>> findAllToExport() const;
    QCoro::Task<> updateServerMetadata(qint64 id, qint64 serverId, QString documentId) const;
    QCoro::Task<> markAsExported(QList<qint64> ids) const;
    QCoro::Task<bool> existsFromServer(QString documentId) const;
    QCoro::Task<qint64> createFromServer(ControlBoardEntryApiDTO record) const;
    QCoro::Task<qint64> updateFromServer(ControlBoardEntryApiDTO record) const;
    QCoro::Task<> linkModel(qint64 entryId, qint64 modelId) const;
    QCoro::Task<> linkUser(qint64 entryId, qint64 userId) const;
    QCoro::Task<std::optional<QDateTime>> getLastSyncDate() const;
    QCoro::Task<> updateServerSyncDate() const;
};

} // namespace kelvora
