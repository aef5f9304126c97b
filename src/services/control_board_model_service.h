#pragma once

#include <QCoroTask>
#include <QString>
#include <memory>

#include "core/utils/machine_clock.h"
#include "models/api/dto/control_board_model_api_dto.h"
#include "models/entities/control_board_model.h"
#include "services/sync_record_failure.h"

namespace kelvora {

class ApiClient;
class AppDatabase;

// The board models: the settings that describe a board type, found by the
// board id a board reports. Screens read the local copy only; the cloud's is
// brought by the synchronisation.
class ControlBoardModelService final {
public:
    ControlBoardModelService(std::shared_ptr<AppDatabase> db, std::shared_ptr<ApiClient> client,
                             MachineClock clock = systemClock());
    ControlBoardModelService(const ControlBoardModelService &) = delete;
    ControlBoardModelService &operator=(const ControlBoardModelService &) = delete;

    // Throws DbNotFoundFailure for a model the synchronisation has not brought.
    QCoro::Task<ControlBoardModel> findOneByBoardId(QString boardId);
    // Deleted rows count.
    QCoro::Task<bool> existsFromServer(QString documentId);

    // Brings the models changed on the cloud since the newest local change, each
    // read in full; a model that cannot be read or stored is skipped.
    // The records that failed alone, with their reasons.
    QCoro::Task<SyncRecordFailures> pull();
    // Updates the local row with the record's document id, else creates one;
    // gives the row id.
    QCoro::Task<qint64> pullOne(ControlBoardModelApiDTO model);
    // The same on the database worker, for a caller's transaction.
    static qint64 pullOne(AppDatabase &db, const ControlBoardModelApiDTO &model);

private:
    std::shared_ptr<AppDatabase> m_db;
    std::shared_ptr<ApiClient> m_client;
    MachineClock m_clock;
};

} // namespace kelvora
