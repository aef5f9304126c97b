/*
 * Finds the firmware folder under the application data folder and maps relative paths into a given
 * folder, rejecting any path that would land outside it.
 */
#include "core/utils/firmware_folder.h"

#include <stdexcept>

#include <QDir>

#include "core/platform/app_folders.h"

namespace kelvora::FirmwareFolder {

QString path()
{
    return QDir(AppFolders::data()).filePath(QStringLiteral("firmware"));
}

std::optional<QString> placeInside(const QString &folder, const QString &relativePath)
{
    if (relativePath.isEmpty() || QDir::isAbsolutePath(relativePath) ||
        QDir::fromNativeSeparators(relativePath).split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return std::nullopt;
    const QString base = QDir::cleanPath(QDir(folder).absolutePath());
    const QString place = QDir::cleanPath(base + QLatin1Char('/') + relativePath);
    // Because the prefix ends with a slash, a path such as "." that cleans back to base itself
    // fails here.
    if (!place.startsWith(base + QLatin1Char('/')))
        return std::nullopt;
    return place;
}

} // namespace kelvora::FirmwareFolder
