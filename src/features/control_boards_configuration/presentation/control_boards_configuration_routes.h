/*
 * Defines the page routes of the board configuration screens, each a PageRouteInfo made of a fixed
 * route name and a shared argument record. The summary route carries the board information, model,
 * device id, connection type and eeprom. Every other route carries a DeviceVisit and what its
 * screen shows: a parameter group, one parameter, a dip switch, an output with a function index,
 * or a model code. Each record gives equality, a hash and a text form. Several hashes read fewer
 * fields than equality compares, so records that differ only in the unread fields share a hash and
 * operator== tells them apart.
 */
#pragma once

#include <optional>

#include <QString>

#include <QList>

#include "core/enums/connection_type.h"
#include "core/routing/page_route_info.h"
#include "core/utils/device_visit.h"
#include "models/bluetooth/control_board_info.h"
#include "models/bluetooth/eeprom.h"
#include "models/entities/control_board_model.h"
#include "models/entities/control_board_model_settings.h"

namespace kelvora {

// Board information and model are both given or both absent: absent when the
// radio module reports no board behind it.
struct ControlBoardsConfigurationSummaryRouteArgs final : RouteArgsRecord<ControlBoardsConfigurationSummaryRouteArgs> {
    // Takes the key first, while the route constructor below takes it last with a default of none;
    // the connection type is copied and the other arguments are moved in.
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
    // Defaults to bluetooth, though the constructor always sets it.
    ConnectionType connectionType = ConnectionType::bluetooth;
    // The board's eeprom; of it, only statusBytes enters the hash.
    Eeprom eeprom;

    // Compares the model only by externalCode, so two models with the same code count as equal
    // even if other fields differ; two absent models are equal, while one absent and one present
    // are not.
    bool operator==(const ControlBoardsConfigurationSummaryRouteArgs &o) const
    {
        // Turns a model into its external code, or nullopt when absent, so the comparison works on
        // optional codes.
        const auto modelCode = [](const std::optional<ControlBoardModel> &m) {
            return m ? std::optional<QString>(m->externalCode) : std::nullopt;
        };
        return key == o.key && boardInfo == o.boardInfo && modelCode(boardModel) == modelCode(o.boardModel) &&
               deviceId == o.deviceId && connectionType == o.connectionType && eeprom == o.eeprom;
    }
    // Hashes the key, device id, connection type and the eeprom's status bytes, leaving out board
    // information and model, so records that differ only there share a hash.
    std::size_t hash() const override
    {
        auto seed = route_args::combine(route_args::hashText(key), qHash(deviceId));
        seed = route_args::combine(seed, std::hash<int>{}(static_cast<int>(connectionType)));
        return route_args::combine(seed, qHash(eeprom.statusBytes));
    }
    // Shows the model by its external code or as "none", and prints every connection type other
    // than bluetooth as "internet"; board information and eeprom are not printed.
    QString toString() const override
    {
        return QStringLiteral("ControlBoardsConfigurationSummaryRouteArgs{key: %1, boardModel: %2, deviceId: %3, "
                              "connectionType: %4}")
            .arg(route_args::keyText(key), boardModel ? boardModel->externalCode : QStringLiteral("none"), deviceId,
                 connectionType == ConnectionType::bluetooth ? QStringLiteral("bluetooth")
                                                             : QStringLiteral("internet"));
    }
};

// Route to the summary screen, the only route here that is built from board data instead of a
// DeviceVisit.
struct ControlBoardsConfigurationSummaryRoute final : PageRouteInfo {
    // Fixed route name, shared by every instance of this route.
    static inline const QString name = QStringLiteral("ControlBoardsConfigurationSummaryRoute");
    // The key comes last and is optional so callers can omit it; the arguments are moved into a
    // new shared summary record.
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
// routes carry only what they show and the visit they belong to: the screen
// gets that visit's flow when it opens, never another visit of the board.

namespace board_route_names {
// These arrays are inline, so each has one address across all translation units, and that address,
// not the text, is what makes each BoardRoute instantiation a type of its own; the text serves
// only for names and toString.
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
    BoardRouteArgs(std::optional<QString> key, DeviceVisit visit) : key(std::move(key)), visit(std::move(visit)) {}
    std::optional<QString> key;
    DeviceVisit visit;

    // Equal when key and visit match; since the class name is part of the type, this operator only
    // ever takes records of the same screen.
    bool operator==(const BoardRouteArgs &o) const { return key == o.key && visit == o.visit; }
    // Combines the key's hash with the visit's own hash.
    std::size_t hash() const override { return route_args::combine(route_args::hashText(key), visit.hash()); }
    // Starts with the ClassName text, giving, for example,
    // ControlBoardsConfigurationSaveRouteArgs{key: ..., visit: ...}.
    QString toString() const override
    {
        return QString::fromLatin1(ClassName) + QStringLiteral("{key: ") + route_args::keyText(key) +
               QStringLiteral(", visit: ") + visit.toString() + QLatin1Char('}');
    }
};

// One route type for each pair of name arrays: Args is bound to ClassName, and the name member is
// built from RouteName.
template <const char *ClassName, const char *RouteName> struct BoardRoute final : PageRouteInfo {
    using Args = BoardRouteArgs<ClassName>;
    // Converted from the Latin-1 array once per instantiation.
    static inline const QString name = QString::fromLatin1(RouteName);
    // Explicit, so a DeviceVisit never turns into a route implicitly.
    explicit BoardRoute(DeviceVisit visit, std::optional<QString> key = {})
        : PageRouteInfo(name, std::make_shared<Args>(std::move(key), std::move(visit)))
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
    // Takes the whole parameter group by value and moves it into the record.
    ControlBoardsConfigurationParamsListRouteArgs(std::optional<QString> key, QList<ControlBoardParameter> params,
                                                  DeviceVisit visit)
        : key(std::move(key)), params(std::move(params)), visit(std::move(visit))
    {
    }
    std::optional<QString> key;
    // The group's parameters in the order given; equality compares them element by element.
    QList<ControlBoardParameter> params;
    DeviceVisit visit;

    bool operator==(const ControlBoardsConfigurationParamsListRouteArgs &o) const
    {
        return key == o.key && params == o.params && visit == o.visit;
    }
    // Hashes only the group's size, not its parameters: two groups of three parameters on the same
    // key and visit hash alike, and operator== separates them.
    std::size_t hash() const override
    {
        auto seed = route_args::combine(route_args::hashText(key), std::hash<qsizetype>{}(params.size()));
        return route_args::combine(seed, visit.hash());
    }
    QString toString() const override
    {
        // Prints the parameter count, not the parameters.
        return QStringLiteral("ControlBoardsConfigurationParamsListRouteArgs{key: %1, params: %2, visit: %3}")
            .arg(route_args::keyText(key), QString::number(params.size()), visit.toString());
    }
};

// Takes the parameters first and the visit second, as the record stores them; the key comes last
// and defaults to none.
struct ControlBoardsConfigurationParamsListRoute final : PageRouteInfo {
    static inline const QString name = QStringLiteral("ControlBoardsConfigurationParamsListRoute");
    ControlBoardsConfigurationParamsListRoute(QList<ControlBoardParameter> params, DeviceVisit visit,
                                              std::optional<QString> key = {})
        : PageRouteInfo(name, std::make_shared<ControlBoardsConfigurationParamsListRouteArgs>(
                                  std::move(key), std::move(params), std::move(visit)))
    {
    }
};

// Args for one parameter's editor, carrying the parameter itself along with the visit.
struct ControlBoardsConfigurationParamsEditRouteArgs final
    : RouteArgsRecord<ControlBoardsConfigurationParamsEditRouteArgs> {
    ControlBoardsConfigurationParamsEditRouteArgs(std::optional<QString> key, DeviceVisit visit,
                                                  ControlBoardParameter param)
        : key(std::move(key)), visit(std::move(visit)), param(std::move(param))
    {
    }
    std::optional<QString> key;
    DeviceVisit visit;
    ControlBoardParameter param;

    bool operator==(const ControlBoardsConfigurationParamsEditRouteArgs &o) const
    {
        return key == o.key && visit == o.visit && param == o.param;
    }
    // Hashes the parameter only through its accessIndex, while equality compares the whole
    // parameter.
    std::size_t hash() const override
    {
        auto seed = route_args::combine(route_args::hashText(key), visit.hash());
        return route_args::combine(seed, std::hash<int>{}(param.accessIndex));
    }
    QString toString() const override
    {
        // Names the parameter by its accessIndex in the text form.
        return QStringLiteral("ControlBoardsConfigurationParamsEditRouteArgs{key: %1, visit: %2, param: %3}")
            .arg(route_args::keyText(key), visit.toString(), QString::number(param.accessIndex));
    }
};

struct ControlBoardsConfigurationParamsEditRoute final : PageRouteInfo {
    static inline const QString name = QStringLiteral("ControlBoardsConfigurationParamsEditRoute");
    ControlBoardsConfigurationParamsEditRoute(DeviceVisit visit, ControlBoardParameter param,
                                              std::optional<QString> key = {})
        : PageRouteInfo(name, std::make_shared<ControlBoardsConfigurationParamsEditRouteArgs>(
                                  std::move(key), std::move(visit), std::move(param)))
    {
    }
};

// Args for one dip switch: it is hashed and printed by its accessIndex and compared whole by
// operator==.
struct ControlBoardsConfigurationDipSwitchesRouteArgs final
    : RouteArgsRecord<ControlBoardsConfigurationDipSwitchesRouteArgs> {
    ControlBoardsConfigurationDipSwitchesRouteArgs(std::optional<QString> key, ControlBoardDipSwitch dipSwitch,
                                                   DeviceVisit visit)
        : key(std::move(key)), dipSwitch(std::move(dipSwitch)), visit(std::move(visit))
    {
    }
    std::optional<QString> key;
    ControlBoardDipSwitch dipSwitch;
    DeviceVisit visit;

    bool operator==(const ControlBoardsConfigurationDipSwitchesRouteArgs &o) const
    {
        return key == o.key && dipSwitch == o.dipSwitch && visit == o.visit;
    }
    std::size_t hash() const override
    {
        auto seed = route_args::combine(route_args::hashText(key), std::hash<int>{}(dipSwitch.accessIndex));
        return route_args::combine(seed, visit.hash());
    }
    QString toString() const override
    {
        return QStringLiteral("ControlBoardsConfigurationDipSwitchesRouteArgs{key: %1, dipSwitch: %2, visit: %3}")
            .arg(route_args::keyText(key), QString::number(dipSwitch.accessIndex), visit.toString());
    }
};

struct ControlBoardsConfigurationDipSwitchesRoute final : PageRouteInfo {
    static inline const QString name = QStringLiteral("ControlBoardsConfigurationDipSwitchesRoute");
    ControlBoardsConfigurationDipSwitchesRoute(ControlBoardDipSwitch dipSwitch, DeviceVisit visit,
                                               std::optional<QString> key = {})
        : PageRouteInfo(name, std::make_shared<ControlBoardsConfigurationDipSwitchesRouteArgs>(
                                  std::move(key), std::move(dipSwitch), std::move(visit)))
    {
    }
};

// Args for one output, built like the dip switch record: hashed and printed by accessIndex,
// compared whole.
struct ControlBoardsConfigurationOutputsListRouteArgs final
    : RouteArgsRecord<ControlBoardsConfigurationOutputsListRouteArgs> {
    ControlBoardsConfigurationOutputsListRouteArgs(std::optional<QString> key, ControlBoardOutput output,
                                                   DeviceVisit visit)
        : key(std::move(key)), output(std::move(output)), visit(std::move(visit))
    {
    }
    std::optional<QString> key;
    ControlBoardOutput output;
    DeviceVisit visit;

    bool operator==(const ControlBoardsConfigurationOutputsListRouteArgs &o) const
    {
        return key == o.key && output == o.output && visit == o.visit;
    }
    std::size_t hash() const override
    {
        auto seed = route_args::combine(route_args::hashText(key), std::hash<int>{}(output.accessIndex));
        return route_args::combine(seed, visit.hash());
    }
    QString toString() const override
    {
        return QStringLiteral("ControlBoardsConfigurationOutputsListRouteArgs{key: %1, output: %2, visit: %3}")
            .arg(route_args::keyText(key), QString::number(output.accessIndex), visit.toString());
    }
};

struct ControlBoardsConfigurationOutputsListRoute final : PageRouteInfo {
    static inline const QString name = QStringLiteral("ControlBoardsConfigurationOutputsListRoute");
    ControlBoardsConfigurationOutputsListRoute(ControlBoardOutput output, DeviceVisit visit,
                                               std::optional<QString> key = {})
        : PageRouteInfo(name, std::make_shared<ControlBoardsConfigurationOutputsListRouteArgs>(
                                  std::move(key), std::move(output), std::move(visit)))
    {
    }
};

// outputFunctionIndex: the function's position in output.functions, from 0.
struct ControlBoardsConfigurationOutputsEditRouteArgs final
    : RouteArgsRecord<ControlBoardsConfigurationOutputsEditRouteArgs> {
    // Keeps the whole output together with the index, so the screen has the function list that the
    // index points into.
    ControlBoardsConfigurationOutputsEditRouteArgs(std::optional<QString> key, DeviceVisit visit,
                                                   ControlBoardOutput output, int outputFunctionIndex)
        : key(std::move(key)), visit(std::move(visit)), output(std::move(output)),
          outputFunctionIndex(outputFunctionIndex)
    {
    }
    std::optional<QString> key;
    DeviceVisit visit;
    ControlBoardOutput output;
    // Defaults to 0, the first function; the constructor always overwrites it.
    int outputFunctionIndex = 0;

    bool operator==(const ControlBoardsConfigurationOutputsEditRouteArgs &o) const
    {
        return key == o.key && visit == o.visit && output == o.output && outputFunctionIndex == o.outputFunctionIndex;
    }
    // Hashes the key, visit, the output's accessIndex and the function index, so functions 0 and 1
    // of one output differ in the last step of the hash.
    std::size_t hash() const override
    {
        auto seed = route_args::combine(route_args::hashText(key), visit.hash());
        seed = route_args::combine(seed, std::hash<int>{}(output.accessIndex));
        return route_args::combine(seed, std::hash<int>{}(outputFunctionIndex));
    }
    QString toString() const override
    {
        return QStringLiteral("ControlBoardsConfigurationOutputsEditRouteArgs{key: %1, visit: %2, output: %3, "
                              "outputFunctionIndex: %4}")
            .arg(route_args::keyText(key), visit.toString(), QString::number(output.accessIndex),
                 QString::number(outputFunctionIndex));
    }
};

struct ControlBoardsConfigurationOutputsEditRoute final : PageRouteInfo {
    static inline const QString name = QStringLiteral("ControlBoardsConfigurationOutputsEditRoute");
    ControlBoardsConfigurationOutputsEditRoute(DeviceVisit visit, ControlBoardOutput output, int outputFunctionIndex,
                                               std::optional<QString> key = {})
        : PageRouteInfo(name, std::make_shared<ControlBoardsConfigurationOutputsEditRouteArgs>(
                                  std::move(key), std::move(visit), std::move(output), outputFunctionIndex))
    {
    }
};

// boardId: the external code of the board's model, whose saved entries are offered.
struct ControlBoardsConfigurationLoadRouteArgs final : RouteArgsRecord<ControlBoardsConfigurationLoadRouteArgs> {
    // Args for loading a saved entry: besides the visit, it carries the model's external code as
    // boardId.
    ControlBoardsConfigurationLoadRouteArgs(std::optional<QString> key, DeviceVisit visit, QString boardId)
        : key(std::move(key)), visit(std::move(visit)), boardId(std::move(boardId))
    {
    }
    std::optional<QString> key;
    DeviceVisit visit;
    QString boardId;

    bool operator==(const ControlBoardsConfigurationLoadRouteArgs &o) const
    {
        return key == o.key && visit == o.visit && boardId == o.boardId;
    }
    std::size_t hash() const override
    {
        auto seed = route_args::combine(route_args::hashText(key), visit.hash());
        // All three fields enter the hash, unlike the records that hash an accessIndex or a size.
        return route_args::combine(seed, qHash(boardId));
    }
    QString toString() const override
    {
        return QStringLiteral("ControlBoardsConfigurationLoadRouteArgs{key: %1, visit: %2, boardId: %3}")
            .arg(route_args::keyText(key), visit.toString(), boardId);
    }
};

struct ControlBoardsConfigurationLoadRoute final : PageRouteInfo {
    static inline const QString name = QStringLiteral("ControlBoardsConfigurationLoadRoute");
    // Takes the visit, then the model code; the key comes last and defaults to none.
    ControlBoardsConfigurationLoadRoute(DeviceVisit visit, QString boardId, std::optional<QString> key = {})
        : PageRouteInfo(name, std::make_shared<ControlBoardsConfigurationLoadRouteArgs>(
                                  std::move(key), std::move(visit), std::move(boardId)))
    {
    }
};

} // namespace kelvora
