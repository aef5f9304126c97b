/*
 * Declares value structs that mirror the settings DTO interfaces, nested from
 * ControlBoardModelSettings down to ParamsText. Each struct has a static fromDTO and a defaulted
 * operator==, so comparing two settings compares the whole tree, list order included.
 */
#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QStringList>

#include "core/enums/data_type.h"

namespace kelvora {

// Forward declarations keep the DTO headers out of this header; only the source file needs their
// full definitions.
class ControlBoardDiagnosticsDTO;
class ControlBoardDipSwitchBitDTO;
class ControlBoardDipSwitchDTO;
class ControlBoardInputDTO;
class ControlBoardModelSettingsDTO;
class ControlBoardModelTrimmerDTO;
class ControlBoardOutputDTO;
class ControlBoardOutputFunctionDTO;
class ControlBoardOutputFunctionValueDTO;
class ControlBoardParameterDTO;
class ControlBoardParameterDataDTO;
class ControlBoardPhysicalDipSwitchDTO;
class ParamsTextDTO;

// The entities of a board model's settings: how its configuration block and its
// board-information block are laid out. Built only from the records' interfaces.

// long_ and short_: long and short are keywords.
struct ParamsText {
    QString long_;
    QString short_;

    static ParamsText fromDTO(const ParamsTextDTO &dto);

    bool operator==(const ParamsText &) const = default;
};

struct ControlBoardParameterData {
    // A default-built parameter is typed word, with an empty unit and the range 0 to 0.
    DataType type = DataType::word;
    QString unit;
    // min and max are held as int, copied as the DTO gives them.
    int min = 0;
    int max = 0;

    static ControlBoardParameterData fromDTO(const ControlBoardParameterDataDTO &dto);

    bool operator==(const ControlBoardParameterData &) const = default;
};

struct ControlBoardParameter {
    ParamsText text;
    ControlBoardParameterData data;
    // Copied unchanged from the DTO.
    int accessIndex = 0;

    static ControlBoardParameter fromDTO(const ControlBoardParameterDTO &dto);

    bool operator==(const ControlBoardParameter &) const = default;
};

struct ControlBoardDipSwitchBit {
    ParamsText text;
    // A default-built bit is hidden.
    bool visible = false;

    static ControlBoardDipSwitchBit fromDTO(const ControlBoardDipSwitchBitDTO &dto);

    bool operator==(const ControlBoardDipSwitchBit &) const = default;
};

struct ControlBoardDipSwitch {
    int accessIndex = 0;
    int mainDipSwitchNumber = 0;
    // Same order as the DTO's bits.
    QList<ControlBoardDipSwitchBit> bits;

    static ControlBoardDipSwitch fromDTO(const ControlBoardDipSwitchDTO &dto);

    bool operator==(const ControlBoardDipSwitch &) const = default;
};

struct ControlBoardOutputFunctionValue {
    ParamsText text;
    // The integer the DTO gives for this choice, kept as int.
    int value = 0;

    static ControlBoardOutputFunctionValue fromDTO(const ControlBoardOutputFunctionValueDTO &dto);

    bool operator==(const ControlBoardOutputFunctionValue &) const = default;
};

struct ControlBoardOutputFunction {
    ParamsText text;
    QList<ControlBoardOutputFunctionValue> values;

    static ControlBoardOutputFunction fromDTO(const ControlBoardOutputFunctionDTO &dto);

    bool operator==(const ControlBoardOutputFunction &) const = default;
};

struct ControlBoardOutput {
    int accessIndex = 0;
    // One entry per function the DTO lists for this output, in order.
    QList<ControlBoardOutputFunction> functions;

    static ControlBoardOutput fromDTO(const ControlBoardOutputDTO &dto);

    bool operator==(const ControlBoardOutput &) const = default;
};

struct ControlBoardInput {
    int accessIndex = 0;
    QList<ParamsText> translations;
    // Raw integers from the DTO, not converted to any enum.
    QList<int> types;

    static ControlBoardInput fromDTO(const ControlBoardInputDTO &dto);

    bool operator==(const ControlBoardInput &) const = default;
};

struct ControlBoardPhysicalDipSwitch {
    int accessIndex = 0;
    int dipSwitchesNumber = 0;

    static ControlBoardPhysicalDipSwitch fromDTO(const ControlBoardPhysicalDipSwitchDTO &dto);

    bool operator==(const ControlBoardPhysicalDipSwitch &) const = default;
};

struct ControlBoardTrimmer {
    int accessIndex = 0;
    int trimmersNumber = 0;
    // Converted from the DTO's translations in order, like ControlBoardInput's.
    QList<ParamsText> translations;

    static ControlBoardTrimmer fromDTO(const ControlBoardModelTrimmerDTO &dto);

    bool operator==(const ControlBoardTrimmer &) const = default;
};

struct ControlBoardDiagnostics {
    ControlBoardInput inputs;
    ControlBoardPhysicalDipSwitch dipSwitches;
    // Each of the three parts is always present once diagnostics exist.
    ControlBoardTrimmer trimmers;

    static ControlBoardDiagnostics fromDTO(const ControlBoardDiagnosticsDTO &dto);

    bool operator==(const ControlBoardDiagnostics &) const = default;
};

struct ControlBoardModelSettings {
    int enginesNumber = 0;
    // The outer list keeps the groups of the DTO's parameters(); each inner list holds one group's
    // parameters.
    QList<QList<ControlBoardParameter>> parameters;
    QList<ControlBoardDipSwitch> dipSwitches;
    QList<ControlBoardOutput> outputs;
    // Model names copied unchanged as a string list.
    QStringList models;
    // Stays nullopt when the DTO reports no diagnostics.
    std::optional<ControlBoardDiagnostics> diagnostics;

    static ControlBoardModelSettings fromDTO(const ControlBoardModelSettingsDTO &dto);

    // Equality also compares diagnostics as an optional, so settings with and without diagnostics
    // never compare equal.
    bool operator==(const ControlBoardModelSettings &) const = default;
};

} // namespace kelvora
