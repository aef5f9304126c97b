#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QLoggingCategory>

#include "core/enums/bluetooth_characteristic_type.h"
#include "core/utils/async_queue.h"
#include "core/utils/byte_stream.h"
#include "features/memory_configuration/bloc/memory_configuration_orchestrator_bloc.h"
#include "features/memory_configuration/utils/remote_codec.h"
#include "services/bluetooth/ble_utils.h"

// What the memory orchestrator's operations share; not for other files.
namespace kelvora {

Q_DECLARE_LOGGING_CATEGORY(lcMemoryConfiguration)

class BluetoothExchange;

// Radio frames of one listening run (learning or search). Stopping closes the
// queue and marks the run, so a continuation that resumes later sees it.
struct MemoryConfigurationOrchestratorBloc::Listening {
    QString deviceId;
    Timings timings;
    AsyncQueue<QByteArray> frames;
    std::shared_ptr<ByteStreamSubscription> subscription;
    std::optional<Remote> found;
    bool stopped = false;

    void stop()
    {
        stopped = true;
        if (subscription)
            subscription->cancel();
        frames.close();
    }
};

namespace memory_orchestrator {

using Services = MemoryConfigurationOrchestratorBloc::Services;

// The codec decodes with the user's default channels, which the settings keep.
QCoro::Task<Remote> decodeRemote(Services services, QByteArray data, RemoteParseOptions options = {});

bool accepted(const QByteArray &ack);

// Unsubscribes when subscribed and closes, whatever failed before.
QCoro::Task<> release(BluetoothExchange *exchange, bool subscribed, BluetoothCharacteristicType type);

// The caller awaits this task, so its result lives long enough.
template <class T> QCoro::Task<> storeResult(QCoro::Task<T> task, std::optional<T> *into)
{
    into->emplace(co_await std::move(task));
}

// The messages of one acknowledged exchange, sent in order; onReply sees
// each acknowledgement as it comes.
struct SlotRun {
    QList<QByteArray> requests;
    QList<QByteArray> replies;
    std::function<void(qsizetype index, const QByteArray &reply)> onReply;
};

BleUtils::Operation sendingAll(std::shared_ptr<SlotRun> run);

} // namespace memory_orchestrator
} // namespace kelvora
