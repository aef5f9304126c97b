#pragma once

#include <optional>

#include <QCoroTask>

#include "models/db/dto/memory_db_dtos.h"
#include "repositories/offline_repository.h"

namespace kelvora {

class AppDatabase;

// Downloaded firmware files recorded in the local database (static forms: on the database worker).
class FileSystemOfflineRepository final : private OfflineRepository {
public:
    using OfflineRepository::OfflineRepository;

    static QList<FileSystemEntryDbDTO> findAll(AppDatabase &db, const QString &path);
    static FileSystemEntryDbDTO findOne(AppDatabase &db, const QString &path);
    static std::optional<FileSystemEntryDbDTO> find(AppDatabase &db, const QString &path);
    static FileSystemEntryDbDTO save(AppDatabase &db, const QString &path);
    // Removes each file under `firmwareFolder` and marks its row deleted; a
    // missing row, a path leaving the folder or a failure is logged and skipped.
    static void deleteMany(AppDatabase &db, const QList<qint64> &ids, const QString &firmwareFolder);

    // The live firmware rows whose path begins with `path`, newest first.
    QCoro::Task<QList<FileSystemEntryDbDTO>> findAll(QString path) const;
    // The live firmware row with exactly this path; fails when there is none.
    QCoro::Task<FileSystemEntryDbDTO> findOne(QString path) const;
    // The same, none when there is no such row; a database error still throws.
    QCoro::Task<std::optional<FileSystemEntryDbDTO>> find(QString path) const;
    QCoro::Task<FileSystemEntryDbDTO> save(QString path) const;
    // Works inside the folder "firmware" of the application's data folder.
    QCoro::Task<> deleteMany(QList<qint64> ids) const;

    static QString firmwareFolder();
};

} // namespace kelvora
