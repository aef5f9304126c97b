#pragma once

#include <QCoroTask>
#include <QString>

#include "models/api/dto/control_board_model_api_dto.h"
#include "models/entities/control_board_model.h"

namespace kelvora {

class AppDatabase;

// The board models: the settings that describe a board type, found by the
// board id a board reports. Screens read the local copy only; the cloud's is
// brought by the synchronisation.
class ControlBoardModelService final {
public:
    ControlBoardModelService() = default;
    ControlBoardModelService(const ControlBoardModelService &) = delete;
    ControlBoardModelService &operator=(const ControlBoardModelService &) = delete;

    // Throws DbNotFoundFailure for a model the synchronisation has not brought.
    QCoro::Task<ControlBoardModel> findOneByBoardId(QString boardId);
    // Deleted rows count.
    QCoro::Task<bool> existsFromServer(QString documentId);

    // Brings the models changed on the cloud since the newest local change, each
    // read in full; a model that cannot be read or stored is skipped.
    QCoro::Task<> pull();
    // Updates the local row with the record's document id, else creates one;
    // gives the row id.
    QCoro::Task<qint64> pullOne(ControlBoardModelApiDTO model);
    // The same on the database worker, for a caller's transaction.
    static qint64 pullOne(AppDatabase &db, const ControlBoardModelApiDTO &model);
};

} // namespace kelvora
