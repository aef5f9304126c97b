#pragma once

#include <chrono>
#include <memory>
#include <stdexcept>

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QString>

#include "core/utils/async_mutex.h"
#include "support/simulated_board.h"

namespace kelvora::test {

// A relayed command the gateway cannot carry out: a message without its
// keys, or a board that does not answer.
class GatewayError : public std::runtime_error {
public:
    enum class Kind { badMessage, unknownCommand, noAnswer };
    GatewayError(Kind kind, const QString &text) : std::runtime_error(text.toStdString()), m_kind(kind) {}
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// A gateway with a board attached. It turns each relay command into the
// board's own exchanges (connect, read or write, notifications as
// acknowledgements, disconnect) and builds the reply from what the board
// answers. Commands are carried out one at a time, in arrival order.
class SimulatedGateway final {
public:
    // How long the gateway waits for the board's acknowledgement of a write.
    static constexpr std::chrono::milliseconds ackTimeout{2000};

    SimulatedGateway(QString id, std::shared_ptr<SimulatedBoard> board);

    const QString &id() const { return m_id; }
    // The id its replies name; some gateways change its letter case.
    void setReplyId(QString id) { m_replyId = std::move(id); }
    const std::shared_ptr<SimulatedBoard> &board() const { return m_board; }

    // An offline gateway gets no command.
    bool isOnline() const { return m_online; }
    void setOnline(bool online) { m_online = online; }

    // How many commands it has carried out.
    int commandCount() const { return m_commandCount; }

    // After `after` more commands of that name ("set_RC_password", ...) have
    // gone through, the next `times` are taken and never reach the board, as
    // a message lost between the broker and the gateway: a publish of one
    // still looks sent, a receive gets no answer.
    void loseNext(const QString &command, int times = 1, int after = 0) { m_lost[command] = {after, times}; }

    // Carries out the command ("get_parameters", ...) with its message and
    // gives the reply {"ID", ...}; throws GatewayError.
    static QCoro::Task<QJsonObject> run(std::shared_ptr<SimulatedGateway> self, QString command, QJsonObject message);

private:
    QCoro::Task<QJsonObject> perform(QString command, QJsonObject message);

    QString m_id;
    QString m_replyId;
    std::shared_ptr<SimulatedBoard> m_board;
    bool m_online = true;
    int m_commandCount = 0;
    struct Loss {
        int after = 0;
        int times = 0;
    };
    QHash<QString, Loss> m_lost;
    AsyncMutex m_turn;
};

} // namespace kelvora::test
