#include "single_instance.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QTimer>

namespace kelvora::host {

namespace {

constexpr char acknowledgement = '\x01';
constexpr int connectMs = 2000;
constexpr int answerMs = 5000;

// The socket's permissions already keep other users out; the peer's identity
// is checked as well, on both ends.
bool peerIsThisUser(const QLocalSocket &socket)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == ::geteuid();
}

// A socket's path must fit the platform's address; a longer one (a deep
// runtime folder) is served under a short name in the abstract namespace,
// derived from the path and the user. That name has no file permissions to
// guard it, so the peer checks above are what keep other users out.
bool fitsSocketAddress(const QString &path)
{
    return path.toLocal8Bit().size() < static_cast<qsizetype>(sizeof(sockaddr_un::sun_path));
}

QString abstractName(const QString &path)
{
    const QByteArray digest = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    return QStringLiteral("kelvora-%1-%2").arg(::geteuid()).arg(QString::fromLatin1(digest));
}

} // namespace

QString SingleInstance::defaultSocketPath()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        return {};
    return QDir(runtime).filePath(QStringLiteral("kelvora.instance"));
}

SingleInstance::SingleInstance(QString socketPath, std::chrono::milliseconds patience, Waits waits, QObject *parent)
    : QObject(parent), m_socketPath(std::move(socketPath)), m_patience(patience), m_waits(waits)
{
}

SingleInstance::~SingleInstance() = default;

SingleInstance::Claim SingleInstance::claim(const std::vector<std::string> &arguments)
{
    if (m_socketPath.isEmpty())
        return Claim::unguarded;
    // Held from the look-up until this instance listens, so that two starts at
    // once cannot both become the first.
    m_lock = std::make_unique<QLockFile>(m_socketPath + QStringLiteral(".lock"));
    m_lock->setStaleLockTime(0); // stale only when its process is gone
    // A live holder is a start that is coming up and will serve this one soon.
    const int patienceMs = static_cast<int>(m_patience.count());
    const int lockNoticeMs = static_cast<int>(m_waits.notice.count());
    if (!m_lock->tryLock(std::min(lockNoticeMs, patienceMs))) {
        if (patienceMs > lockNoticeMs)
            std::fprintf(stderr, "kelvora: waiting for another start of Kelvora to come up\n");
        if (patienceMs <= lockNoticeMs || !m_lock->tryLock(patienceMs - lockNoticeMs)) {
            std::fprintf(stderr,
                         "kelvora: another start of Kelvora is still coming up (it holds %s); try again "
                         "when its window is open\n",
                         qPrintable(m_lock->fileName()));
            m_lock.reset();
            return Claim::busy;
        }
    }

    QLocalSocket socket;
    if (!fitsSocketAddress(m_socketPath))
        socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(serverName());
    if (!socket.waitForConnected(connectMs))
        return Claim::first; // none there, or one that crashed and left its socket
    if (!peerIsThisUser(socket)) {
        std::fprintf(stderr, "kelvora: %s belongs to another user; going on alone\n", qPrintable(m_socketPath));
        m_lock.reset();
        return Claim::unguarded;
    }
    m_lock.reset();
    // The running instance would refuse it whole: said here, rather than as an instance that did not answer.
    const std::optional<QByteArray> message = handover::encode(arguments);
    if (!message) {
        std::fprintf(stderr,
                     "kelvora: the link is too long to hand over to the running instance (more than %lld bytes or "
                     "%d arguments); it was not opened\n",
                     static_cast<long long>(maxMessageBytes), maxArguments);
        return Claim::tooLong;
    }
    socket.write(*message);
    QByteArray answer;
    if (socket.waitForBytesWritten(answerMs) && (socket.bytesAvailable() > 0 || socket.waitForReadyRead(answerMs)))
        answer = socket.read(1);
    if (answer != QByteArray(1, acknowledgement))
        std::fprintf(stderr, "kelvora: the running instance did not answer\n");
    socket.disconnectFromServer();
    return Claim::handedOver;
}

bool SingleInstance::listen()
{
    if (!m_lock)
        return false;
    m_server = new QLocalServer(this);
    if (fitsSocketAddress(m_socketPath)) {
        // Only a crashed instance's socket can be left here: a live one answered.
        QLocalServer::removeServer(m_socketPath);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
    } else {
        m_server->setSocketOptions(QLocalServer::AbstractNamespaceOption);
    }
    if (!m_server->listen(serverName())) {
        // The claim stays held, so later starts end instead of running beside this one.
        std::fprintf(stderr, "kelvora: cannot serve later starts (%s): %s; they end until this one does\n",
                     qPrintable(serverName()), qPrintable(m_server->errorString()));
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    m_lock.reset();
    return true;
}

QString SingleInstance::serverName() const
{
    return fitsSocketAddress(m_socketPath) ? m_socketPath : abstractName(m_socketPath);
}

void SingleInstance::close()
{
    delete m_server;
    m_server = nullptr;
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setReadBufferSize(handover::headerBytes + maxMessageBytes + 1);
        // A peer that connects and sends nothing is dropped.
        QTimer::singleShot(m_waits.silentPeer, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readMessage(socket); });
        if (socket->bytesAvailable() > 0)
            readMessage(socket);
    }
}

void SingleInstance::readMessage(QLocalSocket *socket)
{
    const handover::Received received = handover::read(socket->peek(socket->bytesAvailable()));
    switch (received.status) {
    case handover::Received::Status::incomplete:
        return;
    case handover::Received::Status::refused:
        socket->abort();
        return;
    case handover::Received::Status::complete:
        break;
    }
    socket->readAll();
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    emit argumentsReceived(received.arguments);
    socket->write(QByteArray(1, acknowledgement));
    socket->disconnectFromServer();
}

} // namespace kelvora::host
