#pragma once

#include <optional>

#include <QString>

#include "core/enums/connection_type.h"
#include "core/exceptions/custom_exception.h"

namespace kelvora {

enum class FirmwareNameReadStatus { initial, loading, success, failure };
enum class FirmwareUpdateStatus { initial, loading, success, failure };
enum class FirmwareUploadStatus { initial, loading, success, failure };
enum class FirmwareDownloadStatus { initial, loading, success, failure };

// The firmware work on one board. `error` keeps the last failure until the
// next one: read it only while a status is failure.
struct FirmwareOrchestratorState {
    ConnectionType connectionType = ConnectionType::bluetooth;
    QString deviceId;
    FirmwareNameReadStatus firmwareNameReadStatus = FirmwareNameReadStatus::initial;
    FirmwareUpdateStatus firmwareUpdateStatus = FirmwareUpdateStatus::initial;
    FirmwareUploadStatus firmwareUploadStatus = FirmwareUploadStatus::initial;
    FirmwareDownloadStatus firmwareDownloadStatus = FirmwareDownloadStatus::initial;
    FailurePtr error;
    // Empty when the board reports no firmware.
    std::optional<QString> firmwareName;
    int downloadProgress = 0; // percent
    int uploadProgress = 0;   // percent

    bool operator==(const FirmwareOrchestratorState &) const = default;
};

} // namespace kelvora
