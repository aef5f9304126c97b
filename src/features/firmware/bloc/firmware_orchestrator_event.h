/*
 * Events for the firmware orchestrator: a variant of four requests, two of which carry a path in
 * the firmware tree. Each event defaults its equality, so events compare by value, and the bloc
 * dispatches on the type the variant holds.
 */
#pragma once

#include <variant>

#include <QString>

namespace kelvora {

struct ReadFirmwareNameRequested {
    bool operator==(const ReadFirmwareNameRequested &) const = default;
};
struct DownloadFirmwareRequested {
    QString path; // in the cloud's firmware tree
    bool operator==(const DownloadFirmwareRequested &) const = default;
};
struct UploadFirmwareRequested {
    QString path; // in the firmware tree
    bool operator==(const UploadFirmwareRequested &) const = default;
};
struct UpdateFirmwareRequested {
    bool operator==(const UpdateFirmwareRequested &) const = default;
};

using FirmwareOrchestratorEvent = std::variant<ReadFirmwareNameRequested, DownloadFirmwareRequested,
                                               UploadFirmwareRequested, UpdateFirmwareRequested>;

} // namespace kelvora
