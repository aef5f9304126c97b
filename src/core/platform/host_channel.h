#pragma once

#include <QJsonValue>
#include <QString>

class QWidget;

namespace kelvora {

// What the application asks of the host process: method calls on named
// channels (the window-size channel) and the placement of the root view.
class HostChannel {
public:
    virtual ~HostChannel() = default;
    virtual void invokeMethod(const QString &channel, const QString &method, const QJsonValue &arguments) = 0;
    virtual void setRootView(QWidget *rootView) = 0;
};

} // namespace kelvora
