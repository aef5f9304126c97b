#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include "core/exceptions/custom_exception.h"

namespace kelvora {

// The notification channel's settings, fixed in the application.
struct NotificationSettings {
    QString displayName;
    QString applicationId;
    QString activatorGuid;
    QString iconPath;
};

// Raised by show and cancel before a successful initialisation, and when the
// desktop could not show a notification.
KELVORA_EXCEPTION_CLASS(NotificationFailure, "failures.notification", true);

// The desktop-notification facility: one notification (id 0) at a time,
// shown and withdrawn.
class NotificationPlugin : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Answers whether the desktop took the settings; a second call once ready
    // answers true and does nothing else.
    virtual QCoro::Task<bool> initialize(NotificationSettings settings) = 0;
    virtual bool isReady() const = 0;
    // Titled with the display name.
    virtual QCoro::Task<> show(QString body) = 0;
    virtual QCoro::Task<> cancel() = 0;
};

} // namespace kelvora
