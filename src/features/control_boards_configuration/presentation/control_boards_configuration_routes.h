#pragma once

#include <optional>

#include <QString>

#include <QList>

#include "core/enums/connection_type.h"
#include "core/routing/page_route_info.h"
#include "models/bluetooth/control_board_info.h"
#include "models/bluetooth/eeprom.h"
#include "models/entities/control_board_model.h"
#include "models/entities/control_board_model_settings.h"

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

// The screens opened from the summary work on the summary's flow. Their
// routes carry only what they show and the board they are for (deviceId):
// the screen gets the live flow of that board when it opens.

namespace board_route_names {
inline constexpr char diagnosticsArgs[] = "ControlBoardsConfigurationDiagnosticsRouteArgs";
inline constexpr char diagnostics[] = "ControlBoardsConfigurationDiagnosticsRoute";
inline constexpr char saveArgs[] = "ControlBoardsConfigurationSaveRouteArgs";
inline constexpr char save[] = "ControlBoardsConfigurationSaveRoute";
inline constexpr char setPasswordArgs[] = "ControlBoardsConfigurationSetPasswordRouteArgs";
inline constexpr char setPassword[] = "ControlBoardsConfigurationSetPasswordRoute";
inline constexpr char advancedModeArgs[] = "ControlBoardsConfigurationAdvancedModeRouteArgs";
inline constexpr char advancedMode[] = "ControlBoardsConfigurationAdvancedModeRoute";
} // namespace board_route_names

// A later screen that needs nothing but its board.
template <const char *ClassName> struct BoardRouteArgs final : RouteArgsRecord<BoardRouteArgs<ClassName>> {
    BoardRouteArgs(std::optional<QString> key, QString deviceId) : key(std::move(key)), deviceId(std::move(deviceId)) {}
    std::optional<QString> key;
    QString deviceId;

    bool operator==(const BoardRouteArgs &o) const { return key == o.key && deviceId == o.deviceId; }
    std::size_t hash() const override { return route_args::combine(route_args::hashText(key), qHash(deviceId)); }
    QString toString() const override
    {
        return QString::fromLatin1(ClassName) + QStringLiteral("{key: ") + route_args::keyText(key) +
               QStringLiteral(", deviceId: ") + deviceId + QLatin1Char('}');
    }
};

template <const char *ClassName, const char *RouteName> struct BoardRoute final : PageRouteInfo {
    using Args = BoardRouteArgs<ClassName>;
    static inline const QString name = QString::fromLatin1(RouteName);
    explicit BoardRoute(QString deviceId, std::optional<QString> key = {})
        : PageRouteInfo(name, std::make_shared<Args>(std::move(key), std::move(deviceId)))
    {
    }
};

using ControlBoardsConfigurationDiagnosticsRoute =
    BoardRoute<board_route_names::diagnosticsArgs, board_route_names::diagnostics>;
using ControlBoardsConfigurationSaveRoute = BoardRoute<board_route_names::saveArgs, board_route_names::save>;
using ControlBoardsConfigurationSetPasswordRoute =
    BoardRoute<board_route_names::setPasswordArgs, board_route_names::setPassword>;
using ControlBoardsConfigurationAdvancedModeRoute =
    BoardRoute<board_route_names::advancedModeArgs, board_route_names::advancedMode>;

// One parameter group of the board model.
struct ControlBoardsConfigurationParamsListRouteArgs final
    : RouteArgsRecord<ControlBoardsConfigurationParamsListRouteArgs> {
    ControlBoardsConfigurationParamsListRouteArgs(std::optional<QString> key, QList<ControlBoardParameter> params,
                                                  QString deviceId)
        : key(std::move(key)), params(std::move(params)), deviceId(std::move(deviceId))
    {
    }
    std::optional<QString> key;
    QList<ControlBoardParameter> params;
    QString deviceId;

    bool operator==(const ControlBoardsConfigurationParamsListRouteArgs &o) const
    {
        return key == o.key && params == o.params && deviceId == o.deviceId;
    }
    std::size_t hash() const override
    {
        auto seed = route_args::combine(route_args::hashText(key), std::hash<qsizetype>{}(params.size()));
        return route_args::combine(seed, qHash(deviceId));
    }
    QString toString() const override
    {
        return QStringLiteral("ControlBoardsConfigurationParamsListRouteArgs{key: %1, params: %2, deviceId: %3}")
            .arg(route_args::keyText(key), QString::number(params.size()), deviceId);
    }
};

struct ControlBoardsConfigurationParamsListRoute final : PageRouteInfo {
    static inline const QString name = QStringLiteral("ControlBoardsConfigurationParamsListRoute");
    ControlBoardsConfigurationParamsListRoute(QList<ControlBoardParameter> params, QString deviceId,
                                              std::optional<QString> key = {})
        : PageRouteInfo(name, std::make_shared<ControlBoardsConfigurationParamsListRouteArgs>(
                                  std::move(key), std::move(params), std::move(deviceId)))
    {
    }
};

struct ControlBoardsConfigurationParamsEditRouteArgs final
    : RouteArgsRecord<ControlBoardsConfigurationParamsEditRouteArgs> {
    ControlBoardsConfigurationParamsEditRouteArgs(std::optional<QString> key, QString deviceId,
                                                  ControlBoardParameter param)
        : key(std::move(key)), deviceId(std::move(deviceId)), param(std::move(param))
    {
    }
    std::optional<QString> key;
    QString deviceId;
    ControlBoardParameter param;

    bool operator==(const ControlBoardsConfigurationParamsEditRouteArgs &o) const
    {
        return key == o.key && deviceId == o.deviceId && param == o.param;
    }
    std::size_t hash() const override
    {
        auto seed = route_args::combine(route_args::hashText(key), qHash(deviceId));
        return route_args::combine(seed, std::hash<int>{}(param.accessIndex));
    }
    QString toString() const override
    {
        return QStringLiteral("ControlBoardsConfigurationParamsEditRouteArgs{key: %1, deviceId: %2, param: %3}")
            .arg(route_args::keyText(key), deviceId, QString::number(param.accessIndex));
    }
};

struct ControlBoardsConfigurationParamsEditRoute final : PageRouteInfo {
    static inline const QString name = QStringLiteral("ControlBoardsConfigurationParamsEditRoute");
    ControlBoardsConfigurationParamsEditRoute(QString deviceId, ControlBoardParameter param,
                                              std::optional<QString> key = {})
        : PageRouteInfo(name, std::make_shared<ControlBoardsConfigurationParamsEditRouteArgs>(
                                  std::move(key), std::move(deviceId), std::move(param)))
    {
    }
};

struct ControlBoardsConfigurationDipSwitchesRouteArgs final
    : RouteArgsRecord<ControlBoardsConfigurationDipSwitchesRouteArgs> {
    ControlBoardsConfigurationDipSwitchesRouteArgs(std::optional<QString> key, ControlBoardDipSwitch dipSwitch,
                                                   QString deviceId)
        : key(std::move(key)), dipSwitch(std::move(dipSwitch)), deviceId(std::move(deviceId))
    {
    }
    std::optional<QString> key;
    ControlBoardDipSwitch dipSwitch;
    QString deviceId;

    bool operator==(const ControlBoardsConfigurationDipSwitchesRouteArgs &o) const
    {
        return key == o.key && dipSwitch == o.dipSwitch && deviceId == o.deviceId;
    }
    std::size_t hash() const override
    {
        auto seed = route_args::combine(route_args::hashText(key), std::hash<int>{}(dipSwitch.accessIndex));
        return route_args::combine(seed, qHash(deviceId));
    }
    QString toString() const override
    {
        return QStringLiteral("ControlBoardsConfigurationDipSwitchesRouteArgs{key: %1, dipSwitch: %2, deviceId: %3}")
            .arg(route_args::keyText(key), QString::number(dipSwitch.accessIndex), deviceId);
    }
};

struct ControlBoardsConfigurationDipSwitchesRoute final : PageRouteInfo {
    static inline const QString name = QStringLiteral("ControlBoardsConfigurationDipSwitchesRoute");
    ControlBoardsConfigurationDipSwitchesRoute(ControlBoardDipSwitch dipSwitch, QString deviceId,
                                               std::optional<QString> key = {})
        : PageRouteInfo(name, std::make_shared<ControlBoardsConfigurationDipSwitchesRouteArgs>(
                                  std::move(key), std::move(dipSwitch), std::move(deviceId)))
    {
    }
};

struct ControlBoardsConfigurationOutputsListRouteArgs final
    : RouteArgsRecord<ControlBoardsConfigurationOutputsListRouteArgs> {
    ControlBoardsConfigurationOutputsListRouteArgs(std::optional<QString> key, ControlBoardOutput output,
                                                   QString deviceId)
        : key(std::move(key)), output(std::move(output)), deviceId(std::move(deviceId))
    {
    }
    std::optional<QString> key;
    ControlBoardOutput output;
    QString deviceId;

    bool operator==(const ControlBoardsConfigurationOutputsListRouteArgs &o) const
    {
        return key == o.key && output == o.output && deviceId == o.deviceId;
    }
    std::size_t hash() const override
    {
        auto seed = route_args::combine(route_args::hashText(key), std::hash<int>{}(output.accessIndex));
        return route_args::combine(seed, qHash(deviceId));
    }
    QString toString() const override
    {
        return QStringLiteral("ControlBoardsConfigurationOutputsListRouteArgs{key: %1, output: %2, deviceId: %3}")
            .arg(route_args::keyText(key), QString::number(output.accessIndex), deviceId);
    }
};

struct ControlBoardsConfigurationOutputsListRoute final : PageRouteInfo {
    static inline const QString name = QStringLiteral("ControlBoardsConfigurationOutputsListRoute");
    ControlBoardsConfigurationOutputsListRoute(ControlBoardOutput output, QString deviceId,
                                               std::optional<QString> key = {})
        : PageRouteInfo(name, std::make_shared<ControlBoardsConfigurationOutputsListRouteArgs>(
                                  std::move(key), std::move(output), std::move(deviceId)))
    {
    }
};

// outputFunctionIndex: the function's position in output.functions, from 0.
struct ControlBoardsConfigurationOutputsEditRouteArgs final
    : RouteArgsRecord<ControlBoardsConfigurationOutputsEditRouteArgs> {
    ControlBoardsConfigurationOutputsEditRouteArgs(std::optional<QString> key, QString deviceId,
                                                   ControlBoardOutput output, int outputFunctionIndex)
        : key(std::move(key)), deviceId(std::move(deviceId)), output(std::move(output)),
          outputFunctionIndex(outputFunctionIndex)
    {
    }
    std::optional<QString> key;
    QString deviceId;
    ControlBoardOutput output;
    int outputFunctionIndex = 0;

    bool operator==(const ControlBoardsConfigurationOutputsEditRouteArgs &o) const
    {
        return key == o.key && deviceId == o.deviceId && output == o.output &&
               outputFunctionIndex == o.outputFunctionIndex;
    }
    std::size_t hash() const override
    {
        auto seed = route_args::combine(route_args::hashText(key), qHash(deviceId));
        seed = route_args::combine(seed, std::hash<int>{}(output.accessIndex));
        return route_args::combine(seed, std::hash<int>{}(outputFunctionIndex));
    }
    QString toString() const override
    {
        return QStringLiteral("ControlBoardsConfigurationOutputsEditRouteArgs{key: %1, deviceId: %2, output: %3, "
                              "outputFunctionIndex: %4}")
            .arg(route_args::keyText(key), deviceId, QString::number(output.accessIndex),
                 QString::number(outputFunctionIndex));
    }
};

struct ControlBoardsConfigurationOutputsEditRoute final : PageRouteInfo {
    static inline const QString name = QStringLiteral("ControlBoardsConfigurationOutputsEditRoute");
    ControlBoardsConfigurationOutputsEditRoute(QString deviceId, ControlBoardOutput output, int outputFunctionIndex,
                                               std::optional<QString> key = {})
        : PageRouteInfo(name, std::make_shared<ControlBoardsConfigurationOutputsEditRouteArgs>(
                                  std::move(key), std::move(deviceId), std::move(output), outputFunctionIndex))
    {
    }
};

// boardId: the external code of the board's model, whose saved entries are offered.
struct ControlBoardsConfigurationLoadRouteArgs final : RouteArgsRecord<ControlBoardsConfigurationLoadRouteArgs> {
    ControlBoardsConfigurationLoadRouteArgs(std::optional<QString> key, QString deviceId, QString boardId)
        : key(std::move(key)), deviceId(std::move(deviceId)), boardId(std::move(boardId))
    {
    }
    std::optional<QString> key;
    QString deviceId;
    QString boardId;

    bool operator==(const ControlBoardsConfigurationLoadRouteArgs &o) const
    {
        return key == o.key && deviceId == o.deviceId && boardId == o.boardId;
    }
    std::size_t hash() const override
    {
        auto seed = route_args::combine(route_args::hashText(key), qHash(deviceId));
        return route_args::combine(seed, qHash(boardId));
    }
    QString toString() const override
    {
        return QStringLiteral("ControlBoardsConfigurationLoadRouteArgs{key: %1, deviceId: %2, boardId: %3}")
            .arg(route_args::keyText(key), deviceId, boardId);
    }
};

struct ControlBoardsConfigurationLoadRoute final : PageRouteInfo {
    static inline const QString name = QStringLiteral("ControlBoardsConfigurationLoadRoute");
    ControlBoardsConfigurationLoadRoute(QString deviceId, QString boardId, std::optional<QString> key = {})
        : PageRouteInfo(name, std::make_shared<ControlBoardsConfigurationLoadRouteArgs>(
                                  std::move(key), std::move(deviceId), std::move(boardId)))
    {
    }
};

} // namespace kelvora
