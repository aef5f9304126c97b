#pragma once

#include <functional>

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include "models/bluetooth/custom_bluetooth_device.h"

namespace kelvora {

// The board model whose external code is the board id; fails when unknown.
using BoardModelLookup = std::function<QCoro::Task<ControlBoardModel>(QString boardId)>;

// Fills the board information and model of a probed device from its
// board-information block: the board id names the model, whose diagnostics
// settings then decode the block. Fails when the model is not known.
QCoro::Task<> identifyBoard(CustomBluetoothDevice &device, QByteArray block, BoardModelLookup findModel);

} // namespace kelvora
