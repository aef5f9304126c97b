/*
 * Records downloaded firmware files in the local database through the file DAO, and removes them
 * from disk. Reads and saves run as static forms on a database handle. The awaitable forms post
 * those static forms through onAppDatabase. deleteMany takes the firmware folder from its caller.
 * Each id is deleted on its own: first the file on disk, then the row is marked deleted.
 */
#include "repositories/file_system_repository/file_system_offline_repository.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include "core/database/daos/file_dao.h"
#include "core/exceptions/failures/db_failures.h"
#include "core/exceptions/failures/local_data_failures.h"
#include "core/utils/firmware_folder.h"
#include "repositories/offline_database.h"

namespace kelvora {

namespace {
// Messages below warning level are dropped by default, so only warnings and critical errors show.
Q_LOGGING_CATEGORY(fileStoreLog, "kelvora.database.files", QtWarningMsg)
} // namespace

QString FileSystemOfflineRepository::firmwareFolder()
{
    return FirmwareFolder::path();
}

QList<FileSystemEntryDbDTO> FileSystemOfflineRepository::findAll(AppDatabase &db, const QString &path)
{
    QList<FileSystemEntryDbDTO> items;
    // The DAO is asked for rows under path with "firmware" as its second argument.
    for (const FileData &row : db.fileDao().findAll(path, QStringLiteral("firmware")))
        items.append(FileSystemEntryDbDTO::fromDb(row));
    return items;
}

FileSystemEntryDbDTO FileSystemOfflineRepository::findOne(AppDatabase &db, const QString &path)
{
    // findOne is find with a missing row turned into DbNotFoundFailure.
    std::optional<FileSystemEntryDbDTO> found = find(db, path);
    if (!found)
        throw DbNotFoundFailure(QStringLiteral("No stored file with that path"));
    return std::move(*found);
}

std::optional<FileSystemEntryDbDTO> FileSystemOfflineRepository::find(AppDatabase &db, const QString &path)
{
    const auto row = db.fileDao().findOne(path);
    if (!row)
        return std::nullopt;
    return FileSystemEntryDbDTO::fromDb(*row);
}

FileSystemEntryDbDTO FileSystemOfflineRepository::save(AppDatabase &db, const QString &path)
{
    const qint64 id = db.fileDao().insert(path);
    // The row is read back by its new id, so the caller gets what the database stored rather than
    // only the path. If the read-back fails, DbNotFoundFailure is thrown.
    const auto row = db.fileDao().findOneBy("id", id);
    if (!row)
        throw DbNotFoundFailure(QStringLiteral("The saved file row cannot be read back"));
    return FileSystemEntryDbDTO::fromDb(*row);
}

void FileSystemOfflineRepository::deleteMany(AppDatabase &db, const QList<qint64> &ids, const QString &firmwareFolder)
{
    for (qint64 id : ids) {
        // Each id has its own try, so one failing id is logged and the loop moves on to the next.
        try {
            const auto row = db.fileDao().findOneBy("id", id);
            if (!row) {
                qCWarning(fileStoreLog).noquote() << QStringLiteral("File not found in DB for id %1").arg(id);
                continue;
            }
            // placeInside gives no place when the stored path would lead outside the folder. Such
            // a row is neither touched on disk nor marked.
            const auto place = FirmwareFolder::placeInside(firmwareFolder, row->path);
            if (!place) {
                qCWarning(fileStoreLog).noquote()
                    << QStringLiteral("Refused to delete file with id %1: its path leaves the firmware folder").arg(id);
                continue;
            }
            // Only a regular file is removed. When nothing is at the place, the row is still
            // marked deleted. A failed removal throws before the mark, so the row stays live.
            if (QFileInfo(*place).isFile() && !QFile::remove(*place))
                throw LocalFileWriteFailure(QStringLiteral("cannot remove the file"));
            db.fileDao().markAsDeleted(id);
        } catch (const std::exception &) {
            qCCritical(fileStoreLog).noquote()
                << QStringLiteral("An error has occured while deleting file with id: %1").arg(id);
        }
    }
}

QCoro::Task<QList<FileSystemEntryDbDTO>> FileSystemOfflineRepository::findAll(QString path) const
{
    return onAppDatabase(database(), [path](AppDatabase &db) { return findAll(db, path); });
}

QCoro::Task<FileSystemEntryDbDTO> FileSystemOfflineRepository::findOne(QString path) const
{
    return onAppDatabase(database(), [path](AppDatabase &db) { return findOne(db, path); });
}

QCoro::Task<std::optional<FileSystemEntryDbDTO>> FileSystemOfflineRepository::find(QString path) const
{
    return onAppDatabase(database(), [path](AppDatabase &db) { return find(db, path); });
}

QCoro::Task<FileSystemEntryDbDTO> FileSystemOfflineRepository::save(QString path) const
{
    return onAppDatabase(database(), [path](AppDatabase &db) { return save(db, path); });
}

QCoro::Task<> FileSystemOfflineRepository::deleteMany(QList<qint64> ids) const
{
    const QString folder = firmwareFolder(); // fails the whole call before any id
    // The ids and the folder are copied into the job, so they outlive this call.
    return onAppDatabase(database(), [ids, folder](AppDatabase &db) { deleteMany(db, ids, folder); });
}

} // namespace kelvora
