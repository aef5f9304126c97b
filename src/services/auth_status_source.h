#pragma once

#include <QObject>

#include "core/enums/authentication_status.h"

namespace kelvora {

// The login state as the sign-in service publishes it: the current status and
// an event for every status it sends.
class AuthStatusSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual AuthenticationStatus status() const = 0;

signals:
    void statusChanged(kelvora::AuthenticationStatus status);
};

} // namespace kelvora
