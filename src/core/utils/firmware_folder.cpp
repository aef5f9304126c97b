#include "core/utils/firmware_folder.h"

#include <stdexcept>

#include <QDir>
#include <QStandardPaths>

namespace kelvora::FirmwareFolder {

QString path()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        throw std::runtime_error("The documents directory is unavailable");
    return QDir(documents).filePath(QStringLiteral("firmware"));
}

std::optional<QString> placeInside(const QString &folder, const QString &relativePath)
{
    if (relativePath.isEmpty() || QDir::isAbsolutePath(relativePath) ||
        QDir::fromNativeSeparators(relativePath).split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return std::nullopt;
    const QString base = QDir::cleanPath(QDir(folder).absolutePath());
    const QString place = QDir::cleanPath(base + QLatin1Char('/') + relativePath);
    if (!place.startsWith(base + QLatin1Char('/')))
        return std::nullopt;
    return place;
}

} // namespace kelvora::FirmwareFolder
