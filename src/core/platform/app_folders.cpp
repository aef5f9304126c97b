/*
 * Resolves the application's data and cache folders through QStandardPaths, and refuses an empty
 * answer.
 */
#include "core/platform/app_folders.h"

#include <stdexcept>

#include <QStandardPaths>

namespace kelvora::AppFolders {

namespace {
QString location(QStandardPaths::StandardLocation kind, const char *what)
{
    const QString path = QStandardPaths::writableLocation(kind);
    // An empty path means the platform names no such folder; a runtime_error then names which one,
    // data or cache.
    if (path.isEmpty())
        throw std::runtime_error(std::string("The application's ") + what + " folder is unavailable");
    return path;
}
} // namespace

QString data()
{
    return location(QStandardPaths::AppDataLocation, "data");
}

QString cache()
{
    return location(QStandardPaths::CacheLocation, "cache");
}

} // namespace kelvora::AppFolders
