/*
 * Identifies a probed board by decoding the same hex text twice. A plain decode gives the board
 * id, and the diagnostics settings of the model found for that id then decode the block in full.
 */
#include "repositories/bluetooth_repository/board_probe.h"

#include "core/exceptions/failures/bluetooth_failures.h"
#include "core/utils/hex_utils.h"

namespace kelvora {

QCoro::Task<> identifyBoard(CustomBluetoothDevice &device, QByteArray block, BoardModelLookup findModel)
{
    QStringList hex;
    hex.reserve(block.size());
    for (const char byte : block)
        hex.append(HexUtils::formatByte(static_cast<quint8>(byte)));
    const ControlBoardInfo plain = ControlBoardInfo::fromHex(hex);
    // An empty look-up function fails with BluetoothOperationFailure and is never called.
    if (!findModel)
        throw BluetoothOperationFailure(QStringLiteral("No board model look-up"));
    ControlBoardModel model = co_await findModel(plain.boardId);
    device.boardInfo = ControlBoardInfo::fromHex(hex, model.settings.diagnostics);
    device.boardModel = std::move(model);
}

} // namespace kelvora
