#pragma once

#include <optional>

#include <QMetaType>
#include <QString>

#include "models/bluetooth/control_board_info.h"
#include "models/bluetooth/eeprom.h"
#include "models/entities/control_board_model.h"

namespace kelvora {

// One board found by a scan. Board information and model are both present or
// both absent: present exactly when the status bytes say the board itself is
// attached.
struct CustomBluetoothDevice {
    QString id;
    QString name;
    std::optional<ControlBoardInfo> boardInfo;
    std::optional<ControlBoardModel> boardModel;
    Eeprom eeprom;

    bool operator==(const CustomBluetoothDevice &o) const
    {
        // A model is known by its row and external code.
        const auto modelKey = [](const std::optional<ControlBoardModel> &m) {
            return m ? std::optional<std::pair<qint64, QString>>({m->id, m->externalCode}) : std::nullopt;
        };
        return id == o.id && name == o.name && boardInfo == o.boardInfo &&
               modelKey(boardModel) == modelKey(o.boardModel) && eeprom == o.eeprom;
    }
};

} // namespace kelvora

Q_DECLARE_METATYPE(kelvora::CustomBluetoothDevice)
