/*
 * Lists the cloud firmware tree one level at a time, downloads single files into the local
 * firmware folder, and posts firmware checks. A download path comes from the cloud, so targetOf
 * checks it twice before any request: once as text, and once more after following symbolic links
 * on the nearest existing folder. List and check answers are read as an object whose "data" field
 * holds the records.
 */
#include "repositories/firmware_repository/firmware_online_repository.h"

#include <QDir>
#include <QFileInfo>

#include "core/exceptions/failures/cloud_data_failures.h"
#include "core/exceptions/failures/local_data_failures.h"
#include "core/utils/firmware_folder.h"
#include "models/api/json_record_reader.h"

using namespace Qt::Literals::StringLiterals;

namespace kelvora {

namespace {

// Every refused path throws InvalidCloudDataFailure quoting the path.
[[noreturn]] void refuse(const QString &path)
{
    throw InvalidCloudDataFailure(u"The firmware path \""_s + path + u"\" leaves the firmware folder"_s);
}

bool isWithin(const QString &place, const QString &folder)
{
    // The slash stops a sibling from matching. For example, folder "/d/firmware" does not contain
    // "/d/firmware2/x", because that path does not start with "/d/firmware/".
    return place == folder || place.startsWith(folder + u'/');
}

// Where the file of a tree path is written. The path comes from the cloud:
// its text must stay in the folder, and so must the nearest existing folder
// on the way once symbolic links are followed.
QString targetOf(const QString &folder, const QString &path)
{
    const auto place = FirmwareFolder::placeInside(folder, path);
    if (!place)
        refuse(path);
    // The folder must exist: canonicalFilePath gives an empty string for a missing path, which
    // would refuse every download.
    if (!QDir().mkpath(folder))
        throw LocalFileWriteFailure(u"Cannot create the firmware folder"_s);
    const QString base = QDir::cleanPath(QDir(folder).absolutePath());
    QString probe = *place;
    // Walks up from the target to the first entry that exists, or is a link, or is the base. For
    // "/d/firmware/a/b/f.bin" where only "/d/firmware/a" exists, the probe ends at
    // "/d/firmware/a".
    while (probe != base && !QFileInfo(probe).exists() && !QFileInfo(probe).isSymLink())
        probe = QFileInfo(probe).absolutePath();
    const QString real = QFileInfo(probe).canonicalFilePath();
    // An empty canonical path, as from a link that leads nowhere, is refused along with any path
    // that resolves outside the folder.
    if (real.isEmpty() || !isWithin(real, QFileInfo(base).canonicalFilePath()))
        refuse(path);
    return *place;
}

// The root is sent as "path=" rather than left out.
QueryParameters pathQuery(const QString &path)
{
    // A null path and an empty path are both sent as the empty value.
    return {{QStringLiteral("path"), path.isNull() ? QStringLiteral("") : path}};
}

} // namespace

QCoro::Task<QList<FileSystemEntryApiDTO>> FirmwareOnlineRepository::findAll(QString path) const
{
    const ApiResponse response = co_await get(QStringLiteral("/firmware"), pathQuery(path));
    const QJsonObject answer = objectOf(response, QStringLiteral("FirmwareListAnswer"));
    co_return JsonRecordReader(answer, QStringLiteral("FirmwareListAnswer")).records<FileSystemEntryApiDTO>("data"_L1);
}

QCoro::Task<QString> FirmwareOnlineRepository::download(QString path, ProgressCallback onProgress) const
{
    const QString folder = FirmwareFolder::path();
    // The target is checked before the request, so a refused path sends nothing.
    const QString target = targetOf(folder, path);
    co_await OnlineRepository::download(QStringLiteral("/firmware/download"), pathQuery(path), target,
                                        std::move(onProgress));
    // The result is relative to the data folder. For example, a target "<folder>/a/f.bin" gives
    // "firmware/a/f.bin".
    co_return QStringLiteral("firmware/") + QDir(folder).relativeFilePath(target);
}

QCoro::Task<CheckFirmwareApiResponse> FirmwareOnlineRepository::check(CheckFirmwareApiRequest request) const
{
    const ApiResponse response = co_await post(QStringLiteral("/firmware/check"), request.toJson());
    const QJsonObject answer = objectOf(response, QStringLiteral("CheckFirmwareAnswer"));
    co_return JsonRecordReader(answer, QStringLiteral("CheckFirmwareAnswer"))
        .record<CheckFirmwareApiResponse>("data"_L1);
}

} // namespace kelvora
