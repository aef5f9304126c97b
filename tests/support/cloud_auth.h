#pragma once

#include <optional>

#include <QHash>
#include <QJsonValue>
#include <QString>

namespace kelvora::test {

// A sign-in account of the cloud double; its user record lives in the
// double's user list, matched by e-mail.
struct CloudAccount {
    QString password;
    bool confirmed = true;
};

// The double's sign-in side. Tokens, confirmation links and reset codes map
// to the e-mail they were issued for; tests read them as a mailbox would.
struct CloudAuthState {
    QHash<QString, CloudAccount> accounts; // by e-mail
    QHash<QString, QString> accessTokens;
    QHash<QString, QString> refreshTokens;
    QHash<QString, QString> confirmationTokens;
    QHash<QString, QString> resetCodes;
    // Sent with every sign-in under "properties"; absent when unset.
    std::optional<QJsonValue> properties;
    // Set: every call but sign-in, registration, password reset and refresh
    // needs a live access token, and the token names the account.
    bool requireToken = false;
    int nextToken = 1;

    void addAccount(const QString &email, const QString &password, bool confirmed = true)
    {
        accounts.insert(email, CloudAccount{password, confirmed});
    }
    // Every access token issued so far stops working; refresh tokens still do.
    void expireAccessTokens() { accessTokens.clear(); }
    void expireRefreshTokens() { refreshTokens.clear(); }
    // The newest code sent for the e-mail, or empty.
    QString codeFor(const QHash<QString, QString> &codes, const QString &email) const;
};

} // namespace kelvora::test
