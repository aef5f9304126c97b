#pragma once

#include <memory>

#include <QByteArray>
#include <QJsonObject>
#include <QStringList>

#include "models/api/dto/control_board_model_api_dto.h"
#include "models/record_fixtures.h"
#include "repositories/bluetooth_repository/board_probe.h"
#include "services/control_board_model_service.h"
#include "support/json_support.h"
#include "support/run_task.h"

namespace kelvora::test {

// Status bytes of a radio module: a board attached, the memory attached the
// other way, nothing attached.
inline const QByteArray kBoardAttached("\x01\x00\x00", 3);
inline const QByteArray kMemoryAttached("\x10\x01\x00", 3);
inline const QByteArray kNothingAttached("\x00\x00\x00", 3);

// A board-information block of a board whose id is "major.minor" (model 9's
// is 12.3), firmware 2.5.
inline QByteArray boardInfoBlock(int major = 12, int minor = 3)
{
    QByteArray block = QByteArray::fromHex("2a11223300010501a50f0080ff000000030c050281068003");
    block[16] = char(minor);
    block[17] = char(major);
    return block;
}

// Model 9 ("12.3", "Gate 2") in the local database of the model service.
inline void storeProbedBoardModel(ControlBoardModelService &models, const QJsonObject &changes = {})
{
    const QJsonObject model = changed(jsonObject(modelJson()), changes);
    runTask(models.pullOne(ControlBoardModelApiDTO::fromJson(model)));
}

// The scan's lookup of a board's model through the model service.
inline BoardModelLookup modelLookup(std::shared_ptr<ControlBoardModelService> models)
{
    return [models](QString boardId) { return models->findOneByBoardId(std::move(boardId)); };
}

} // namespace kelvora::test
