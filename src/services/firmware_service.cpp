#include "services/firmware_service.h"

#include <algorithm>

#include <QFileInfo>
#include <QLoggingCategory>
#include <QSet>

#include "core/exceptions/failures/firmware_failures.h"
#include "core/utils/firmware_folder.h"
#include "repositories/file_system_repository/file_system_repository.h"
#include "repositories/firmware_repository/firmware_repository.h"

namespace kelvora {

Q_LOGGING_CATEGORY(lcFirmwareService, "kelvora.firmware", QtFatalMsg)

namespace {

QStringList segmentsOf(const QString &path)
{
    return path.split(u'/', Qt::SkipEmptyParts);
}

// Tree paths from the cloud end up as places on disk; one that would leave
// the firmware folder is never offered. The check is on the text alone, so
// any folder serves.
bool staysInTree(const QString &path)
{
    return FirmwareFolder::placeInside(QStringLiteral("/firmware"), path).has_value();
}

// Whether the downloaded file of a record is still on disk.
bool isOnDisk(const QString &path)
{
    const auto place = FirmwareFolder::placeInside(FirmwareFolder::path(), path);
    return place && QFileInfo(*place).isFile();
}

// Keeps the first of equal entries (same path and type).
class EntrySet {
public:
    void add(FileSystemEntry entry)
    {
        const QString key = QString::number(static_cast<int>(entry.type)) + u':' + entry.path;
        if (m_keys.contains(key))
            return;
        m_keys.insert(key);
        m_entries.append(std::move(entry));
    }
    QList<FileSystemEntry> entries() const { return m_entries; }

private:
    QSet<QString> m_keys;
    QList<FileSystemEntry> m_entries;
};

} // namespace

FirmwareService::FirmwareService(std::shared_ptr<AppDatabase> db, std::shared_ptr<ApiClient> client,
                                 std::shared_ptr<ConnectivitySource> connectivity)
    : m_db(std::move(db)), m_client(std::move(client)), m_networkInfo(std::move(connectivity))
{
}

QCoro::Task<QList<FileSystemEntry>> FirmwareService::findAll(QString path)
{
    const bool online = co_await m_networkInfo.checkConnection();
    qCDebug(lcFirmwareService) << "Retrieving all the firmware files and directories, online:" << online;

    const QStringList folder = segmentsOf(path);
    const qsizetype depth = folder.size() + 1;
    EntrySet entries;
    for (const FileSystemEntryDbDTO &record : co_await FileSystemRepository::offline(*m_db).findAll(path)) {
        const QStringList segments = segmentsOf(record.path());
        // The store matches a text prefix; a sibling folder whose name merely
        // begins with the same text ("fw" and "fw2") is not this folder.
        if (segments.size() < depth || segments.mid(0, folder.size()) != folder)
            continue;
        if (segments.size() == depth)
            entries.add(FileSystemEntry::fromDTO(record));
        else
            entries.add({std::nullopt, segments.mid(0, depth).join(u'/'), FileSystemEntryType::directory});
    }

    if (online) {
        for (const FileSystemEntryApiDTO &entry : co_await FirmwareRepository::online(*m_client).findAll(path)) {
            if (!staysInTree(entry.path())) {
                qCWarning(lcFirmwareService).noquote()
                    << QStringLiteral("Ignoring the firmware entry \"%1\": its path leaves the firmware folder")
                           .arg(entry.path());
                continue;
            }
            // An id marks a downloaded file for the screens; the server's
            // own ids would make every file of the cloud look downloaded.
            FileSystemEntry offered = FileSystemEntry::fromDTO(entry);
            offered.id.reset();
            entries.add(std::move(offered));
        }
    }
    co_return entries.entries();
}

QCoro::Task<> FirmwareService::download(QString path, ProgressCallback onProgress)
{
    const bool online = co_await m_networkInfo.checkConnection();
    const FileSystemOfflineRepository files = FileSystemRepository::offline(*m_db);

    // A database that cannot answer fails the download: taking it for "not
    // downloaded" would fetch the file again and record it twice.
    const bool recorded = (co_await files.find(path)).has_value();
    // A record whose file was removed from the disk would otherwise block
    // the file for good: it is fetched again under the same record.
    if (recorded && isOnDisk(path)) {
        qCDebug(lcFirmwareService).noquote() << QStringLiteral("Firmware %1 is already downloaded").arg(path);
        co_return;
    }
    if (!online) {
        qCCritical(lcFirmwareService).noquote()
            << QStringLiteral("Cannot download firmware %1: no internet connection").arg(path);
        throw FirmwareDownloadFailure(QStringLiteral("No internet connection"));
    }
    co_await FirmwareRepository::online(*m_client).download(path, std::move(onProgress));
    if (!recorded)
        co_await files.save(path);
}

QCoro::Task<> FirmwareService::checkOrphans()
{
    const FileSystemOfflineRepository files = FileSystemRepository::offline(*m_db);
    const QList<FileSystemEntryDbDTO> records = co_await files.findAll(QString());
    QStringList paths;
    QSet<QString> seen;
    for (const FileSystemEntryDbDTO &record : records) {
        if (!seen.contains(record.path())) {
            seen.insert(record.path());
            paths.append(record.path());
        }
    }
    if (paths.isEmpty()) {
        qCDebug(lcFirmwareService) << "No local firmware to check";
        co_return;
    }

    const CheckFirmwareApiResponse answer =
        co_await FirmwareRepository::online(*m_client).check(CheckFirmwareApiRequest{paths});
    QList<qint64> orphans;
    for (auto it = answer.paths.cbegin(); it != answer.paths.cend(); ++it) {
        const auto record = std::find_if(records.cbegin(), records.cend(),
                                         [&](const FileSystemEntryDbDTO &r) { return r.path() == it.key(); });
        if (record == records.cend()) {
            qCWarning(lcFirmwareService).noquote() << QStringLiteral("Local firmware entry with path ") + it.key() +
                                                          QStringLiteral(" not found, skipping");
            continue;
        }
        if (it.value())
            continue;
        qCWarning(lcFirmwareService).noquote() << QStringLiteral("Local firmware entry with path ") + it.key() +
                                                      QStringLiteral(" not found online, deleting local entry");
        orphans.append(*record->id());
    }
    if (!orphans.isEmpty())
        co_await files.deleteMany(orphans);
}

} // namespace kelvora
