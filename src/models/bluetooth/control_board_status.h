/*
 * Names the warnings, errors and automation states a board reports. Each flag enum lists its
 * values in bit order, because fromHex casts a set bit number straight to the enumerator, so
 * reordering or inserting a value changes what every later bit decodes to. Each EnumText
 * specialization holds a type name and one name per enumerator, in the same order.
 */
#pragma once

#include "core/enums/enum_text.h"

namespace kelvora {

// Flags and state that a board reports in its board-information block. The
// position of a value is its bit number (warnings, errors) or its code (state).

enum class ControlBoardWarning {
    externalPower,
    power24V,
    powerOkBatteryOk,
    batteryCharging,
    batteryFailure,
    lowVBusTension,
    networkFailure,
    setupNotExecuted,
};

// Eight names for eight warnings, each at its enumerator's position, matching the eight bits of
// byte 20.
template <> struct EnumText<ControlBoardWarning> {
    static constexpr const char *type = "ControlBoardWarning";
    static constexpr std::array<const char *, 8> names{"externalPower",   "power24V",        "powerOkBatteryOk",
                                                       "batteryCharging", "batteryFailure",  "lowVBusTension",
                                                       "networkFailure",  "setupNotExecuted"};
};

// Read from byte 21. Bit n is the enumerator at position n.
enum class ControlBoardError1 {
    photocellsAlarmFailed,
    obstaclePresence,
    encoderFailure,
    engineFailure,
    engineOverloadAlarm,
    closingAttemptsFailure,
    costaFissaIntervention,
    epromGeneric,
};

template <> struct EnumText<ControlBoardError1> {
    static constexpr const char *type = "ControlBoardError1";
    static constexpr std::array<const char *, 8> names{
        "photocellsAlarmFailed", "obstaclePresence",       "encoderFailure",         "engineFailure",
        "engineOverloadAlarm",   "closingAttemptsFailure", "costaFissaIntervention", "epromGeneric"};
};

// Read from byte 22. Shares several names with ControlBoardError1, but as a separate enum its
// values are never equal to those.
enum class ControlBoardError2 {
    unknownAutomation,
    obstaclePresence,
    encoderFailure,
    engineFailure,
    engineOverloadAlarm,
    masterSlaveCommunication,
    obstaclePresenceDisabled,
    epromCorruptedData,
};

template <> struct EnumText<ControlBoardError2> {
    static constexpr const char *type = "ControlBoardError2";
    static constexpr std::array<const char *, 8> names{
        "unknownAutomation",   "obstaclePresence",         "encoderFailure",           "engineFailure",
        "engineOverloadAlarm", "masterSlaveCommunication", "obstaclePresenceDisabled", "epromCorruptedData"};
};

// Position is the state code from byte 23. Code 0 and any code above 8 both read as unknown.
enum class ControlBoardAutomationStatus {
    unknown,
    opened,
    closed,
    opening,
    closing,
    paused,
    pedestrian,
    waiting,
    zeroResearch,
};

// Nine names, one for each state code 0 to 8.
template <> struct EnumText<ControlBoardAutomationStatus> {
    static constexpr const char *type = "ControlBoardAutomationStatus";
    static constexpr std::array<const char *, 9> names{"unknown", "opened",     "closed",  "opening",     "closing",
                                                       "paused",  "pedestrian", "waiting", "zeroResearch"};
};

} // namespace kelvora
