#pragma once

#include <memory>
#include <optional>

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include "core/enums/connection_type.h"
#include "core/exceptions/custom_exception.h"
#include "core/presentation/bloc/state_holder.h"
#include "core/utils/pin_text.h"

namespace kelvora {

class BluetoothService;
class MqttService;
class UserService;

enum class ConnectionStatus { initial, connecting, passwordRequested, connected, failure };

struct ConnectionOrchestratorState {
    ConnectionType connectionType = ConnectionType::bluetooth;
    QString deviceId;
    ConnectionStatus status = ConnectionStatus::initial;
    bool isBoardConnected = false;
    FailurePtr error;
    // The board's password, only while the PIN sheet asks for it; empty
    // otherwise (a password the user must type has six characters).
    QString password;

    bool operator==(const ConnectionOrchestratorState &) const = default;
};

// The events carry no data.
enum class ConnectionOrchestratorEvent {
    ConnectionRequested,
    PasswordVerificationSucceeded,
    PasswordVerificationFailed
};

// Lets the user in to a board: at once when no board is attached or the user
// is an administrator, otherwise after the user typed the board's six-
// character password, which it reads over Bluetooth or through the relay.
// The comparison is made on this computer, so it is a gate of the user
// interface only: the board itself does not check it. The password is never
// logged and leaves the state as soon as the PIN sheet closes.
class ConnectionOrchestratorBloc final : public Bloc<ConnectionOrchestratorState> {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConnectionOrchestratorBloc)
public:
    struct Services {
        std::shared_ptr<UserService> users;
        std::shared_ptr<BluetoothService> bluetooth;
        std::shared_ptr<MqttService> mqtt;
    };

    static constexpr int passwordLength = PinText::length;

    ConnectionOrchestratorBloc(ConnectionType connectionType, QString deviceId, bool isBoardConnected,
                               Services services, QObject *parent = nullptr);

    void add(ConnectionOrchestratorEvent event);

private:
    using Self = QPointer<ConnectionOrchestratorBloc>;

    template <class Change> void update(Change change)
    {
        State next = state();
        change(next);
        safeEmit(std::move(next));
    }

    static QCoro::Task<> onConnectionRequested(Self self, quint64 request);
    // The password a user must type, or none when the user may go in.
    static QCoro::Task<std::optional<QString>> readPassword(Services services, ConnectionType connectionType,
                                                            QString deviceId);

    Services m_services;
    // A later request makes an earlier one's answer stale.
    quint64 m_request = 0;
};

} // namespace kelvora
