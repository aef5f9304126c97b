#pragma once

#include <utility>

#include <QByteArray>
#include <QSslCertificate>
#include <QString>

class QSslServer;

namespace kelvora::test {

// An HTTPS server on 127.0.0.1 with a self-signed certificate (nobody trusts
// it unless a test adds it); every request gets the same small JSON answer.
class SelfSignedHttpsServer final {
public:
    SelfSignedHttpsServer();
    ~SelfSignedHttpsServer();
    SelfSignedHttpsServer(const SelfSignedHttpsServer &) = delete;
    SelfSignedHttpsServer &operator=(const SelfSignedHttpsServer &) = delete;

    // False where this machine has no TLS back end.
    bool start();
    QString baseUrl() const;
    static QSslCertificate certificate();
    // From now on every request is answered with a 307 to this address.
    void redirectTo(QByteArray location) { m_location = std::move(location); }

private:
    QSslServer *m_server = nullptr;
    QByteArray m_location;
};

} // namespace kelvora::test
