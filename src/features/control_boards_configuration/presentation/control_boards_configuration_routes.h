#pragma once

#include <optional>

#include <QString>

#include <QList>
#include <QPointer>

#include "core/enums/connection_type.h"
#include "core/routing/bloc_route.h"
#include "core/routing/page_route_info.h"
#include "features/control_boards_configuration/bloc/board_configuration_orchestrator_bloc.h"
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

// The screens opened from the summary work on its orchestrator, which the
// summary owns: they hold it weakly.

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

using ControlBoardsConfigurationDiagnosticsRoute =
    BlocRoute<BoardConfigurationOrchestratorBloc, board_route_names::diagnosticsArgs, board_route_names::diagnostics>;
using ControlBoardsConfigurationSaveRoute =
    BlocRoute<BoardConfigurationOrchestratorBloc, board_route_names::saveArgs, board_route_names::save>;
using ControlBoardsConfigurationSetPasswordRoute =
    BlocRoute<BoardConfigurationOrchestratorBloc, board_route_names::setPasswordArgs, board_route_names::setPassword>;
using ControlBoardsConfigurationAdvancedModeRoute =
    BlocRoute<BoardConfigurationOrchestratorBloc, board_route_names::advancedModeArgs, board_route_names::advancedMode>;

namespace route_args {
inline std::size_t hashBloc(const QPointer<BoardConfigurationOrchestratorBloc> &bloc)
{
    return std::hash<const void *>{}(bloc.data());
}
inline QString blocText(const QPointer<BoardConfigurationOrchestratorBloc> &bloc)
{
    return bloc ? QStringLiteral("set") : QStringLiteral("none");
}
} // namespace route_args

// One parameter group of the board model.
struct ControlBoardsConfigurationParamsListRouteArgs final
    : RouteArgsRecord<ControlBoardsConfigurationParamsListRouteArgs> {
    ControlBoardsConfigurationParamsListRouteArgs(std::optional<QString> key, QList<ControlBoardParameter> params,
                                                  BoardConfigurationOrchestratorBloc *bloc)
        : key(std::move(key)), params(std::move(params)), bloc(bloc)
    {
    }
    std::optional<QString> key;
    QList<ControlBoardParameter> params;
    QPointer<BoardConfigurationOrchestratorBloc> bloc;

    bool operator==(const ControlBoardsConfigurationParamsListRouteArgs &o) const
    {
        return key == o.key && params == o.params && bloc == o.bloc;
    }
    std::size_t hash() const override
    {
        auto seed = route_args::combine(route_args::hashText(key), std::hash<qsizetype>{}(params.size()));
        return route_args::combine(seed, route_args::hashBloc(bloc));
    }
    QString toString() const override
    {
        return QStringLiteral("ControlBoardsConfigurationParamsListRouteArgs{key: %1, params: %2, bloc: %3}")
            .arg(route_args::keyText(key), QString::number(params.size()), route_args::blocText(bloc));
    }
};

struct ControlBoardsConfigurationParamsListRoute final : PageRouteInfo {
    static inline const QString name = QStringLiteral("ControlBoardsConfigurationParamsListRoute");
    ControlBoardsConfigurationParamsListRoute(QList<ControlBoardParameter> params,
                                              BoardConfigurationOrchestratorBloc *bloc, std::optional<QString> key = {})
        : PageRouteInfo(name, std::make_shared<ControlBoardsConfigurationParamsListRouteArgs>(std::move(key),
                                                                                              std::move(params), bloc))
    {
    }
};

struct ControlBoardsConfigurationParamsEditRouteArgs final
    : RouteArgsRecord<ControlBoardsConfigurationParamsEditRouteArgs> {
    ControlBoardsConfigurationParamsEditRouteArgs(std::optional<QString> key, BoardConfigurationOrchestratorBloc *bloc,
                                                  ControlBoardParameter param)
        : key(std::move(key)), bloc(bloc), param(std::move(param))
    {
    }
    std::optional<QString> key;
    QPointer<BoardConfigurationOrchestratorBloc> bloc;
    ControlBoardParameter param;

    bool operator==(const ControlBoardsConfigurationParamsEditRouteArgs &o) const
    {
        return key == o.key && bloc == o.bloc && param == o.param;
    }
    std::size_t hash() const override
    {
        auto seed = route_args::combine(route_args::hashText(key), route_args::hashBloc(bloc));
        return route_args::combine(seed, std::hash<int>{}(param.accessIndex));
    }
    QString toString() const override
    {
        return QStringLiteral("ControlBoardsConfigurationParamsEditRouteArgs{key: %1, bloc: %2, param: %3}")
            .arg(route_args::keyText(key), route_args::blocText(bloc), QString::number(param.accessIndex));
    }
};

struct ControlBoardsConfigurationParamsEditRoute final : PageRouteInfo {
    static inline const QString name = QStringLiteral("ControlBoardsConfigurationParamsEditRoute");
    ControlBoardsConfigurationParamsEditRoute(BoardConfigurationOrchestratorBloc *bloc, ControlBoardParameter param,
                                              std::optional<QString> key = {})
        : PageRouteInfo(name, std::make_shared<ControlBoardsConfigurationParamsEditRouteArgs>(std::move(key), bloc,
                                                                                              std::move(param)))
    {
    }
};

struct ControlBoardsConfigurationDipSwitchesRouteArgs final
    : RouteArgsRecord<ControlBoardsConfigurationDipSwitchesRouteArgs> {
    ControlBoardsConfigurationDipSwitchesRouteArgs(std::optional<QString> key, ControlBoardDipSwitch dipSwitch,
                                                   BoardConfigurationOrchestratorBloc *bloc)
        : key(std::move(key)), dipSwitch(std::move(dipSwitch)), bloc(bloc)
    {
    }
    std::optional<QString> key;
    ControlBoardDipSwitch dipSwitch;
    QPointer<BoardConfigurationOrchestratorBloc> bloc;

    bool operator==(const ControlBoardsConfigurationDipSwitchesRouteArgs &o) const
    {
        return key == o.key && dipSwitch == o.dipSwitch && bloc == o.bloc;
    }
    std::size_t hash() const override
    {
        auto seed = route_args::combine(route_args::hashText(key), std::hash<int>{}(dipSwitch.accessIndex));
        return route_args::combine(seed, route_args::hashBloc(bloc));
    }
    QString toString() const override
    {
        return QStringLiteral("ControlBoardsConfigurationDipSwitchesRouteArgs{key: %1, dipSwitch: %2, bloc: %3}")
            .arg(route_args::keyText(key), QString::number(dipSwitch.accessIndex), route_args::blocText(bloc));
    }
};

struct ControlBoardsConfigurationDipSwitchesRoute final : PageRouteInfo {
    static inline const QString name = QStringLiteral("ControlBoardsConfigurationDipSwitchesRoute");
    ControlBoardsConfigurationDipSwitchesRoute(ControlBoardDipSwitch dipSwitch,
                                               BoardConfigurationOrchestratorBloc *bloc,
                                               std::optional<QString> key = {})
        : PageRouteInfo(name, std::make_shared<ControlBoardsConfigurationDipSwitchesRouteArgs>(
                                  std::move(key), std::move(dipSwitch), bloc))
    {
    }
};

struct ControlBoardsConfigurationOutputsListRouteArgs final
    : RouteArgsRecord<ControlBoardsConfigurationOutputsListRouteArgs> {
    ControlBoardsConfigurationOutputsListRouteArgs(std::optional<QString> key, ControlBoardOutput output,
                                                   BoardConfigurationOrchestratorBloc *bloc)
        : key(std::move(key)), output(std::move(output)), bloc(bloc)
    {
    }
    std::optional<QString> key;
    ControlBoardOutput output;
    QPointer<BoardConfigurationOrchestratorBloc> bloc;

    bool operator==(const ControlBoardsConfigurationOutputsListRouteArgs &o) const
    {
        return key == o.key && output == o.output && bloc == o.bloc;
    }
    std::size_t hash() const override
    {
        auto seed = route_args::combine(route_args::hashText(key), std::hash<int>{}(output.accessIndex));
        return route_args::combine(seed, route_args::hashBloc(bloc));
    }
    QString toString() const override
    {
        return QStringLiteral("ControlBoardsConfigurationOutputsListRouteArgs{key: %1, output: %2, bloc: %3}")
            .arg(route_args::keyText(key), QString::number(output.accessIndex), route_args::blocText(bloc));
    }
};

struct ControlBoardsConfigurationOutputsListRoute final : PageRouteInfo {
    static inline const QString name = QStringLiteral("ControlBoardsConfigurationOutputsListRoute");
    ControlBoardsConfigurationOutputsListRoute(ControlBoardOutput output, BoardConfigurationOrchestratorBloc *bloc,
                                               std::optional<QString> key = {})
        : PageRouteInfo(name, std::make_shared<ControlBoardsConfigurationOutputsListRouteArgs>(std::move(key),
                                                                                               std::move(output), bloc))
    {
    }
};

// outputFunctionIndex: the function's position in output.functions, from 0.
struct ControlBoardsConfigurationOutputsEditRouteArgs final
    : RouteArgsRecord<ControlBoardsConfigurationOutputsEditRouteArgs> {
    ControlBoardsConfigurationOutputsEditRouteArgs(std::optional<QString> key, BoardConfigurationOrchestratorBloc *bloc,
                                                   ControlBoardOutput output, int outputFunctionIndex)
        : key(std::move(key)), bloc(bloc), output(std::move(output)), outputFunctionIndex(outputFunctionIndex)
    {
    }
    std::optional<QString> key;
    QPointer<BoardConfigurationOrchestratorBloc> bloc;
    ControlBoardOutput output;
    int outputFunctionIndex = 0;

    bool operator==(const ControlBoardsConfigurationOutputsEditRouteArgs &o) const
    {
        return key == o.key && bloc == o.bloc && output == o.output && outputFunctionIndex == o.outputFunctionIndex;
    }
    std::size_t hash() const override
    {
        auto seed = route_args::combine(route_args::hashText(key), route_args::hashBloc(bloc));
        seed = route_args::combine(seed, std::hash<int>{}(output.accessIndex));
        return route_args::combine(seed, std::hash<int>{}(outputFunctionIndex));
    }
    QString toString() const override
    {
        return QStringLiteral("ControlBoardsConfigurationOutputsEditRouteArgs{key: %1, bloc: %2, output: %3, "
                              "outputFunctionIndex: %4}")
            .arg(route_args::keyText(key), route_args::blocText(bloc), QString::number(output.accessIndex),
                 QString::number(outputFunctionIndex));
    }
};

struct ControlBoardsConfigurationOutputsEditRoute final : PageRouteInfo {
    static inline const QString name = QStringLiteral("ControlBoardsConfigurationOutputsEditRoute");
    ControlBoardsConfigurationOutputsEditRoute(BoardConfigurationOrchestratorBloc *bloc, ControlBoardOutput output,
                                               int outputFunctionIndex, std::optional<QString> key = {})
        : PageRouteInfo(name, std::make_shared<ControlBoardsConfigurationOutputsEditRouteArgs>(
                                  std::move(key), bloc, std::move(output), outputFunctionIndex))
    {
    }
};

// boardId: the external code of the board's model, whose saved entries are offered.
struct ControlBoardsConfigurationLoadRouteArgs final : RouteArgsRecord<ControlBoardsConfigurationLoadRouteArgs> {
    ControlBoardsConfigurationLoadRouteArgs(std::optional<QString> key, BoardConfigurationOrchestratorBloc *bloc,
                                            QString boardId)
        : key(std::move(key)), bloc(bloc), boardId(std::move(boardId))
    {
    }
    std::optional<QString> key;
    QPointer<BoardConfigurationOrchestratorBloc> bloc;
    QString boardId;

    bool operator==(const ControlBoardsConfigurationLoadRouteArgs &o) const
    {
        return key == o.key && bloc == o.bloc && boardId == o.boardId;
    }
    std::size_t hash() const override
    {
        auto seed = route_args::combine(route_args::hashText(key), route_args::hashBloc(bloc));
        return route_args::combine(seed, qHash(boardId));
    }
    QString toString() const override
    {
        return QStringLiteral("ControlBoardsConfigurationLoadRouteArgs{key: %1, bloc: %2, boardId: %3}")
            .arg(route_args::keyText(key), route_args::blocText(bloc), boardId);
    }
};

struct ControlBoardsConfigurationLoadRoute final : PageRouteInfo {
    static inline const QString name = QStringLiteral("ControlBoardsConfigurationLoadRoute");
    ControlBoardsConfigurationLoadRoute(BoardConfigurationOrchestratorBloc *bloc, QString boardId,
                                        std::optional<QString> key = {})
        : PageRouteInfo(
              name, std::make_shared<ControlBoardsConfigurationLoadRouteArgs>(std::move(key), bloc, std::move(boardId)))
    {
    }
};

} // namespace kelvora
