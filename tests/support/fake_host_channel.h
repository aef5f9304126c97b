/*
 * Stands in for the host channel, recording every method call in order and keeping the last root
 * view, which it deletes when destroyed.
 */
#pragma once

#include <QJsonValue>
#include <QList>
#include <QPointer>
#include <QWidget>

#include "core/platform/host_channel.h"

namespace kelvora::test {

// Records what the application asks of its host.
class FakeHostChannel final : public HostChannel {
public:
    struct Call {
        QString channel;
        QString method;
        QJsonValue arguments;
    };

    // QPointer turns null if the view was deleted elsewhere, so this delete then does nothing.
    ~FakeHostChannel() override { delete rootView.data(); }

    void invokeMethod(const QString &channel, const QString &method, const QJsonValue &arguments) override
    {
        calls.append({channel, method, arguments});
    }
    void setRootView(QWidget *view) override { rootView = view; }

    QList<Call> calls;
    QPointer<QWidget> rootView;
};

} // namespace kelvora::test
