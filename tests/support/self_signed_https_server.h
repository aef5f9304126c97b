#pragma once

#include <utility>

#include <QByteArray>
#include <QSslCertificate>
#include <QSslConfiguration>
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
    // The server side of the TLS set-up: the certificate and its key.
    static QSslConfiguration serverConfiguration();
    // From now on every request is answered with a 307 to this address.
    void redirectTo(QByteArray location) { m_location = std::move(location); }

private:
    QSslServer *m_server = nullptr;
    QByteArray m_location;
};

// While it lives, this machine trusts the servers' self-signed certificate:
// the process-wide TLS set-up changes, and cached connections (which keep
// the set-up they were made with) are dropped on the way in and out.
class TrustedSelfSignedCertificate final {
public:
    TrustedSelfSignedCertificate();
    ~TrustedSelfSignedCertificate();
    TrustedSelfSignedCertificate(const TrustedSelfSignedCertificate &) = delete;
    TrustedSelfSignedCertificate &operator=(const TrustedSelfSignedCertificate &) = delete;

private:
    QSslConfiguration m_saved;
};

} // namespace kelvora::test
