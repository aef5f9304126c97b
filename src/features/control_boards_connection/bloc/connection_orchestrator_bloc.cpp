/*
 * Drives the connection flow for one board through ConnectionOrchestratorState. A connection
 * request moves the state to connecting, then to connected when no board is attached or no
 * password is needed, to passwordRequested with the password the user must type, or to failure.
 * The PIN sheet's verdict comes back as the two verification events, which set the final status
 * and clear the password. The request runs as a detached coroutine that holds the bloc through a
 * QPointer and a request number, so a destroyed bloc or a newer request drops its result.
 */
#include "features/control_boards_connection/bloc/connection_orchestrator_bloc.h"

#include "core/utils/async.h"
#include "core/utils/error_utils.h"
#include "features/control_boards_connection/exceptions/failures/password_failures.h"
#include "models/mqtt/requests/get_password_mqtt_request.h"
#include "services/bluetooth_service.h"
#include "services/mqtt_service.h"
#include "services/user_service.h"

namespace kelvora {

namespace {
// Each byte becomes the Latin-1 character with the same code, so no byte sequence is rejected as
// bad UTF-8.
QString fromCharacterCodes(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes)
        text.append(QLatin1Char(byte));
    return text;
}
} // namespace

ConnectionOrchestratorBloc::ConnectionOrchestratorBloc(ConnectionType connectionType, QString deviceId,
                                                       bool isBoardConnected, Services services, QObject *parent)
    : Bloc<ConnectionOrchestratorState>(ConnectionOrchestratorState{connectionType, std::move(deviceId),
                                                                    ConnectionStatus::initial, isBoardConnected,
                                                                    nullptr, QString()},
                                        parent),
      m_services(std::move(services))
{
}

void ConnectionOrchestratorBloc::add(ConnectionOrchestratorEvent event)
{
    // Events arriving after the bloc is closed are ignored.
    if (isClosed())
        return;
    switch (event) {
    case ConnectionOrchestratorEvent::ConnectionRequested:
        // The number is incremented before the coroutine starts, so every earlier request still
        // running becomes stale.
        runDetached(onConnectionRequested(this, ++m_request));
        break;
    case ConnectionOrchestratorEvent::PasswordVerificationSucceeded:
        update([](State &s) {
            s.status = ConnectionStatus::connected;
            s.password.clear();
        });
        break;
    case ConnectionOrchestratorEvent::PasswordVerificationFailed:
        update([](State &s) {
            s.status = ConnectionStatus::failure;
            s.error = std::make_shared<PasswordVerificationFailure>(QStringLiteral("Wrong password inserted"));
            s.password.clear();
        });
        break;
    }
}

QCoro::Task<> ConnectionOrchestratorBloc::onConnectionRequested(Self self, quint64 request)
{
    self->update([](State &s) { s.status = ConnectionStatus::connecting; });
    if (!self->state().isBoardConnected) {
        // Nothing behind the module to protect: nothing is read.
        self->update([](State &s) { s.status = ConnectionStatus::connected; });
        co_return;
    }
    std::optional<QString> password;
    bool read = false;
    // The lambda captures the services and ids by value and writes its results through the locals,
    // which stay alive because this coroutine awaits it.
    co_await ErrorUtils::runWithErrorHandling(
        [services = self->m_services, type = self->state().connectionType, id = self->state().deviceId, &password,
         &read]() -> QCoro::Task<> {
            password = co_await readPassword(services, type, id);
            read = true;
        },
        [self, request](const CustomException &error, const ApiError *) {
            // An error from a stale request or a destroyed bloc is dropped.
            if (!self || self->m_request != request)
                return;
            self->update([&error](State &s) {
                s.status = ConnectionStatus::failure;
                s.error = error.clone();
            });
        });
    // read stays false when the error handler ran, so a failure state it set is not overwritten.
    if (!self || self->m_request != request || !read)
        co_return;
    if (password) {
        self->update([&password](State &s) {
            s.status = ConnectionStatus::passwordRequested;
            s.password = *password;
        });
    } else {
        self->update([](State &s) { s.status = ConnectionStatus::connected; });
    }
}

QCoro::Task<std::optional<QString>>
ConnectionOrchestratorBloc::readPassword(Services services, ConnectionType connectionType, QString deviceId)
{
    const User me = co_await services.users->findMe();
    // Administrators skip the password, and nothing is read from the board.
    if (me.role == Role::administrator)
        co_return std::nullopt;
    QString password;
    if (connectionType == ConnectionType::bluetooth) {
        // One operation: it connects, reads and disconnects.
        password = fromCharacterCodes(
            co_await services.bluetooth->readCharacteristic(deviceId, BluetoothCharacteristicType::cbPassword));
    } else {
        const GetPasswordMqttResponse reply =
            co_await services.mqtt->sendCommand(GetPasswordMqttRequest(std::move(deviceId)));
        password = reply.password;
    }
    // Every six-character password is asked for, signs, blanks and control
    // characters included; a sheet that cannot match it says so.
    if (password.size() != PinText::length)
        co_return std::nullopt;
    co_return password;
}

} // namespace kelvora
