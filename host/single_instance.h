#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include "handover_message.h"

class QLocalServer;
class QLocalSocket;
class QLockFile;

namespace kelvora::host {

// The single-instance check's shorter waits, fixed for the application; tests shorten them.
struct SingleInstanceWaits {
    // After this much of the patience a waiting start says why it waits.
    std::chrono::milliseconds notice{5000};
    // A peer that connects and sends nothing for this long is dropped.
    std::chrono::milliseconds silentPeer{3000};
};

// Keeps one running instance per user. A later start hands its arguments to
// the running one over a local socket in the user's runtime folder, which only
// this user can reach, and ends. What arrives on the socket is untrusted: one
// bounded message from a peer of the same user, or nothing.
class SingleInstance final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleInstance)
public:
    enum class Claim {
        first,      // no instance runs: this one goes on and serves later starts
        handedOver, // a running instance took the arguments: this start ends
        unguarded,  // no safe place for the socket: this one goes on alone
        busy,       // another start held the claim for all of the patience: this start ends
        tooLong,    // an instance runs, but the arguments exceed one message: nothing was sent, this start ends
    };

    static constexpr qsizetype maxMessageBytes = handover::maxMessageBytes;
    static constexpr int maxArguments = handover::maxArguments;

    // Empty when the user has no runtime folder.
    static QString defaultSocketPath();

    using Waits = SingleInstanceWaits;

    // patience: how long a start waits for another start that is still
    // coming up, before it gives up rather than run unguarded beside it.
    explicit SingleInstance(QString socketPath, std::chrono::milliseconds patience = std::chrono::minutes(1),
                            Waits waits = {}, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Runs before the application object exists. Between a `first` claim and
    // listen() no other start can claim.
    Claim claim(const std::vector<std::string> &arguments);

    // After the application object exists. A socket left by a crashed
    // instance is replaced. When it fails, the claim stays held until this
    // instance ends, so later starts end "busy" rather than run beside it.
    bool listen();
    // Stops serving; the socket goes with it.
    void close();

signals:
    void argumentsReceived(const QList<QByteArray> &arguments);

private:
    // The socket's path, or the short name that stands for a path too long for it.
    QString serverName() const;
    void acceptConnections();
    void readMessage(QLocalSocket *socket);

    QString m_socketPath;
    std::chrono::milliseconds m_patience;
    Waits m_waits;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};

} // namespace kelvora::host
