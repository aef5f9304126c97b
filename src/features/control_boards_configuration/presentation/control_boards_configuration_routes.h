#pragma once

#include <optional>

#include <QString>

#include "core/enums/connection_type.h"
#include "core/routing/page_route_info.h"
#include "models/bluetooth/control_board_info.h"
#include "models/bluetooth/eeprom.h"
#include "models/entities/control_board_model.h"

namespace kelvora {

// Board information and model are both given or both absent: absent when the
// radio module reports no board behind it.
struct ControlBoardsConfigurationSummaryRouteArgs final : RouteArgsRecord<ControlBoardsConfigurationSummaryRouteArgs> {
    ControlBoardsConfigurationSummaryRouteArgs(std::optional<QString> key, std::optional<ControlBoardInfo> boardInfo,
                                               std::optional<ControlBoardModel> boardModel, QString deviceId,
                                               ConnectionType connectionType, Eeprom eeprom)
        : key(std::move(key)), boardInfo(std::move(boardInfo)), boardModel(std::move(boardModel)),
          deviceId(std::move(deviceId)), connectionType(connectionType), eeprom(std::move(eeprom))
    {
    }
    std::optional<QString> key;
    std::optional<ControlBoardInfo> boardInfo;
    std::optional<ControlBoardModel> boardModel;
    QString deviceId;
    ConnectionType connectionType = ConnectionType::bluetooth;
    Eeprom eeprom;

    bool operator==(const ControlBoardsConfigurationSummaryRouteArgs &o) const
    {
        const auto modelCode = [](const std::optional<ControlBoardModel> &m) {
            return m ? std::optional<QString>(m->externalCode) : std::nullopt;
        };
        return key == o.key && boardInfo == o.boardInfo && modelCode(boardModel) == modelCode(o.boardModel) &&
               deviceId == o.deviceId && connectionType == o.connectionType && eeprom == o.eeprom;
    }
    std::size_t hash() const override
    {
        auto seed = route_args::combine(route_args::hashText(key), qHash(deviceId));
        seed = route_args::combine(seed, std::hash<int>{}(static_cast<int>(connectionType)));
        return route_args::combine(seed, qHash(eeprom.statusBytes));
    }
    QString toString() const override
    {
        return QStringLiteral("ControlBoardsConfigurationSummaryRouteArgs{key: %1, boardModel: %2, deviceId: %3, "
                              "connectionType: %4}")
            .arg(route_args::keyText(key), boardModel ? boardModel->externalCode : QStringLiteral("none"), deviceId,
                 connectionType == ConnectionType::bluetooth ? QStringLiteral("bluetooth")
                                                             : QStringLiteral("internet"));
    }
};

struct ControlBoardsConfigurationSummaryRoute final : PageRouteInfo {
    static inline const QString name = QStringLiteral("ControlBoardsConfigurationSummaryRoute");
    ControlBoardsConfigurationSummaryRoute(std::optional<ControlBoardInfo> boardInfo,
                                           std::optional<ControlBoardModel> boardModel, QString deviceId,
                                           ConnectionType connectionType, Eeprom eeprom,
                                           std::optional<QString> key = {})
        : PageRouteInfo(name, std::make_shared<ControlBoardsConfigurationSummaryRouteArgs>(
                                  std::move(key), std::move(boardInfo), std::move(boardModel), std::move(deviceId),
                                  connectionType, std::move(eeprom)))
    {
    }
};

} // namespace kelvora
