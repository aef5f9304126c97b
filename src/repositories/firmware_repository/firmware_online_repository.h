#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>

#include "repositories/firmware_repository/firmware_abstract_repository.h"
#include "repositories/online_repository.h"

namespace kelvora {

// Firmware files on the cloud service ("/firmware"). Paths are relative to the
// root of the firmware tree; the root is the empty path.
class FirmwareOnlineRepository final : private OnlineRepository {
public:
    using OnlineRepository::OnlineRepository;

    // The entries of one level, as the server lists them.
    QCoro::Task<QList<FileSystemEntryApiDTO>> findAll(QString path) const;
    // Writes the file to the folder "firmware" of the application's data
    // folder, under its path, and gives where it lies relative to the data
    // folder. Progress is (bytes so far, total or -1). A path that would
    // land outside that folder, also through a symbolic link, throws
    // std::invalid_argument before anything is sent; a failed or cut-short
    // download leaves no file and an earlier copy untouched.
    QCoro::Task<QString> download(QString path, ProgressCallback onProgress) const;
    QCoro::Task<CheckFirmwareApiResponse> check(CheckFirmwareApiRequest request) const;
};

static_assert(FirmwareAbstractRepository<FirmwareOnlineRepository>);

} // namespace kelvora
