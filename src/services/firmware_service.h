#pragma once

#include <memory>

#include <QCoroTask>
#include <QList>
#include <QString>

#include "core/network/api_request.h"
#include "core/network/network_info.h"
#include "models/entities/file_system_entry.h"

namespace kelvora {

class ApiClient;
class AppDatabase;
class ConnectivitySource;

// The firmware tree for the firmware screens: what is downloaded merged with
// what the cloud offers, downloads into the firmware folder of the application's
// data folder with a record in the local database, and the clean-up of files the
// cloud no longer has.
class FirmwareService final {
public:
    // Without a source, the platform's own.
    FirmwareService(std::shared_ptr<AppDatabase> db, std::shared_ptr<ApiClient> client,
                    std::shared_ptr<ConnectivitySource> connectivity = {});
    FirmwareService(const FirmwareService &) = delete;
    FirmwareService &operator=(const FirmwareService &) = delete;

    // One level of the tree (the root is the empty path): the downloaded
    // entries first, newest first, then the server's that are not among them.
    // Offline, only the downloaded ones; online, a failed listing fails it all.
    QCoro::Task<QList<FileSystemEntry>> findAll(QString path);
    // Makes the file local; nothing is fetched when it already is. Offline
    // without the file: FirmwareDownloadFailure.
    QCoro::Task<> download(QString path, ProgressCallback onProgress = {});
    // Removes the downloaded files, and their records, that the server says
    // it no longer has.
    QCoro::Task<> checkOrphans();

private:
    std::shared_ptr<AppDatabase> m_db;
    std::shared_ptr<ApiClient> m_client;
    NetworkInfo m_networkInfo;
};

} // namespace kelvora
