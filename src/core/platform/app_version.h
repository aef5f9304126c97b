#pragma once

#include <memory>
#include <optional>

#include <QCoroTask>
#include <QString>

namespace kelvora {

// The application's version and the number of the build that made it.
struct AppVersion {
    QString version;
    QString buildNumber;

    bool operator==(const AppVersion &) const = default;
};

// Where the application learns its own version.
class AppVersionSource {
public:
    virtual ~AppVersionSource() = default;

    // None when the version can not be told.
    virtual QCoro::Task<std::optional<AppVersion>> read() = 0;

    // The values the build stamped into the application.
    static std::shared_ptr<AppVersionSource> platform();
};

} // namespace kelvora
