#pragma once

#include <concepts>

#include <QCoroTask>
#include <QList>
#include <QString>

#include "core/network/api_request.h"
#include "models/api/dto/file_system_entry_api_dto.h"
#include "models/api/requests/check_firmware_api_request.h"
#include "models/api/responses/check_firmware_api_response.h"

namespace kelvora {

// The firmware tree on the cloud service: one level of it, one file, and
// which files it still offers.
// clang-format off
template <class R>
concept FirmwareAbstractRepository =
    requires(const R &repository, QString path, ProgressCallback onProgress, CheckFirmwareApiRequest request) {
        { repository.findAll(path) } -> std::same_as<QCoro::Task<QList<FileSystemEntryApiDTO>>>;
        { repository.download(path, onProgress) } -> std::same_as<QCoro::Task<QString>>;
        { repository.check(request) } -> std::same_as<QCoro::Task<CheckFirmwareApiResponse>>;
    };
// clang-format on

} // namespace kelvora
