#pragma once

#include <QHash>

#include "core/exceptions/custom_exception.h"

namespace kelvora {

// A call that never reached the cloud service: the text names the host and
// the settings file where BASE_URL is set, the one place a user can mend it.
class CloudUnreachableFailure final : public CustomException {
public:
    CloudUnreachableFailure(QString message, QString host, QString settingsFile)
        : CustomException(std::move(message), true), m_host(std::move(host)), m_settingsFile(std::move(settingsFile))
    {
    }

    QString translationKey() const override { return QStringLiteral("failures.cloud_unreachable"); }
    QString className() const override { return QStringLiteral("CloudUnreachableFailure"); }
    // The values its text names.
    QHash<QString, QString> namedArgs() const
    {
        return {{QStringLiteral("host"), m_host}, {QStringLiteral("file"), m_settingsFile}};
    }
    std::shared_ptr<const CustomException> clone() const override
    {
        return std::make_shared<CloudUnreachableFailure>(*this);
    }
    [[noreturn]] void raise() const override { throw *this; }

    // The failure for the cloud service as BASE_URL names it now.
    static CloudUnreachableFailure forConfiguredCloud(QString message);

private:
    QString m_host;
    QString m_settingsFile;
};

// A "not found" answered by something in the cloud service's place (a proxy's
// or a web server's own page, not the service's error form): the text names
// the address that answered and the settings file where BASE_URL is set.
class CloudPageNotFoundFailure final : public CustomException {
public:
    CloudPageNotFoundFailure(QString message, QString address, QString settingsFile)
        : CustomException(std::move(message), true), m_address(std::move(address)),
          m_settingsFile(std::move(settingsFile))
    {
    }

    QString translationKey() const override { return QStringLiteral("failures.cloud_page_not_found"); }
    QString className() const override { return QStringLiteral("CloudPageNotFoundFailure"); }
    QHash<QString, QString> namedArgs() const
    {
        return {{QStringLiteral("address"), m_address}, {QStringLiteral("file"), m_settingsFile}};
    }
    std::shared_ptr<const CustomException> clone() const override
    {
        return std::make_shared<CloudPageNotFoundFailure>(*this);
    }
    [[noreturn]] void raise() const override { throw *this; }

    // Names `address`, or where none is known, this path of the cloud
    // service as BASE_URL names it now.
    static CloudPageNotFoundFailure forConfiguredCloud(QString message, QString address, const QString &path);

private:
    QString m_address;
    QString m_settingsFile;
};

} // namespace kelvora
