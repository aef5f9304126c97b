// Linking a virtual remote through the board's substitution characteristic.

#include "core/exceptions/failures/bluetooth_failures.h"
#include "features/memory_configuration/bloc/memory_orchestrator_support.h"
#include "features/memory_configuration/exceptions/failures/remote_failures.h"
#include "services/bluetooth/bluetooth_exchange.h"
#include "services/bluetooth_service.h"

namespace kelvora {

using namespace memory_orchestrator;

// The status reaches success only when attempt() returns true and the bloc is still alive.
QCoro::Task<> MemoryConfigurationOrchestratorBloc::onStartVirtualRemoteLinking(QString code)
{
    Self self(this);
    update([](State &s) { s.virtualRemoteLinkingStatus = VirtualRemoteLinkingStatus::inProgress; });
    const bool linked = co_await attempt(
        self, linkVirtualRemote(m_services, state().deviceId, std::move(code), m_timings.linkAckTimeout),
        [](State &s) { s.virtualRemoteLinkingStatus = VirtualRemoteLinkingStatus::failure; });
    if (self && linked)
        update([](State &s) { s.virtualRemoteLinkingStatus = VirtualRemoteLinkingStatus::success; });
}

// Sends the code as one three-byte request on the substitution characteristic and requires an
// accepted first reply.
QCoro::Task<> MemoryConfigurationOrchestratorBloc::linkVirtualRemote(Services services, QString deviceId, QString code,
                                                                     std::chrono::milliseconds ackTimeout)
{
    const std::optional<quint32> value = Remote::codeValue(code);
    if (!value)
        throw InvalidRemoteCodeFailure(QStringLiteral("Remote code is not a valid integer"));
    auto run = std::make_shared<SlotRun>();
    QByteArray bytes(3, '\0');
    // The lowest three bytes are sent least significant first, and higher bits are dropped. For
    // example, 70000 is 0x011170, which is sent as 70 11 01.
    for (int i = 0; i < 3; ++i)
        bytes[i] = static_cast<char>(*value >> (8 * i) & 0xFF);
    run->requests.append(bytes);
    qCDebug(lcMemoryConfiguration) << "Linking a virtual remote";
    BluetoothExchange exchange = co_await services.bluetooth->openExchange(deviceId);
    co_await exchange.writeNotifySemaphore(BleUtils::Operation(sendingAll(run)),
                                           BluetoothCharacteristicType::rcSubstitution, ackTimeout);
    co_await exchange.close();
    // No reply, or a first reply that accepted() rejects, fails the link even though the write
    // itself completed.
    if (run->replies.isEmpty() || !accepted(run->replies.first()))
        throw BluetoothOperationFailure(QStringLiteral("Invalid ACK"));
}

} // namespace kelvora
