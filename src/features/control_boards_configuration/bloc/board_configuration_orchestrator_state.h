#pragma once

#include <optional>

#include <QString>

#include "core/enums/connection_type.h"
#include "core/enums/enum_text.h"
#include "core/exceptions/custom_exception.h"
#include "models/bluetooth/control_board_info.h"
#include "models/entities/control_board_model.h"

namespace kelvora {

// The configuration read and the diagnostics read share one status.
enum class ConfigurationReadStatus { initial, loading, success, failure };
// The block write and the password write share one status.
enum class ConfigurationWriteStatus { initial, loading, success, failure };
enum class ConfigurationSaveStatus { initial, loading, success, failure };

template <> struct EnumText<ConfigurationReadStatus> {
    static constexpr const char *type = "ConfigurationReadStatus";
    static constexpr std::array<const char *, 4> names{"initial", "loading", "success", "failure"};
};
template <> struct EnumText<ConfigurationWriteStatus> {
    static constexpr const char *type = "ConfigurationWriteStatus";
    static constexpr std::array<const char *, 4> names{"initial", "loading", "success", "failure"};
};
template <> struct EnumText<ConfigurationSaveStatus> {
    static constexpr const char *type = "ConfigurationSaveStatus";
    static constexpr std::array<const char *, 4> names{"initial", "loading", "success", "failure"};
};

// One connected board's configuration session. connectionType, deviceId and
// boardId never change. error keeps the last failure until the next one:
// read it only while a status is failure.
struct BoardConfigurationOrchestratorState {
    ConnectionType connectionType = ConnectionType::bluetooth;
    QString deviceId;
    std::optional<QString> boardId;
    ConfigurationReadStatus readStatus = ConfigurationReadStatus::initial;
    ConfigurationWriteStatus writeStatus = ConfigurationWriteStatus::initial;
    ConfigurationSaveStatus saveStatus = ConfigurationSaveStatus::initial;
    FailurePtr error;
    // From the opening screen, replaced by each diagnostics read.
    std::optional<ControlBoardInfo> boardInfo;
    // Found by the configuration read.
    std::optional<ControlBoardModel> boardModel;
    // The codec holds this board's block: set by the first successful
    // configuration read and never cleared, so nothing that writes a whole
    // block (advanced mode) can send what another board left in the codec.
    bool configurationLoaded = false;

    bool operator==(const BoardConfigurationOrchestratorState &) const = default;
};

} // namespace kelvora
