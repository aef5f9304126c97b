/*
 * Implements the double's sign-in side: a token gate that answer consults before routing, and
 * routes for sign-in, registration, e-mail confirmation, forgotten and reset passwords, and token
 * refresh. Every route reads and writes m_state.auth and m_state.users. Access and refresh pairs,
 * confirmation tokens and reset codes all draw their numbers from auth.nextToken, so each issued
 * name ends in a distinct, rising number, which codeFor relies on to find the newest. Bodies are
 * checked by textsOf, and a bad one gets a 400 in the service's data/error envelope.
 */
#include "support/cloud_double.h"

#include <QDateTime>

namespace kelvora::test {

namespace {

// Builds the same envelope as CloudResponse::error, but lets the error name differ, as
// registration's "user_already_exists" needs.
CloudResponse badRequest(const QString &message, const QString &name = QStringLiteral("ValidationError"))
{
    return CloudResponse::json(
        QJsonObject{{"data", QJsonValue::Null},
                    {"error", QJsonObject{{"status", 400}, {"name", name}, {"message", message}}}},
        400);
}

// The texts of a body, in the order asked; nullopt when one is missing or no text.
std::optional<QStringList> textsOf(const CloudRequest &request, std::initializer_list<const char *> keys)
{
    // A body that is not JSON gives Undefined, whose toObject is empty, so every key then counts
    // as missing.
    const QJsonObject body = request.json().toObject();
    QStringList texts;
    for (const char *key : keys) {
        const QJsonValue value = body.value(QLatin1String(key));
        // A number, null or object under a key counts as missing too, so {"identifier": 5} fails
        // like an absent key.
        if (!value.isString())
            return std::nullopt;
        texts.append(value.toString());
    }
    return texts;
}

// These paths answer without a token: everything under /auth/, including the confirmation link,
// plus the refresh route.
bool isOpenPath(const QString &path)
{
    return path.startsWith(QLatin1String("/auth/")) || path == QLatin1String("/token/refresh");
}

} // namespace

// Returns the key for the e-mail whose number after the last '-' is highest: with "reset-3" and
// "reset-7" it returns "reset-7". Because numbers start at 1, any match beats the empty start
// value, whose number reads as 0. The result is empty when no key maps to the e-mail.
QString CloudAuthState::codeFor(const QHash<QString, QString> &codes, const QString &email) const
{
    QString newest;
    for (auto it = codes.cbegin(); it != codes.cend(); ++it) {
        if (it.value() == email && it.key().section(u'-', -1).toInt() > newest.section(u'-', -1).toInt())
            newest = it.key();
    }
    return newest;
}

// Returns a 401 to send instead of the route's answer, or nullopt. As a side effect, an accepted
// token makes its account's user the current user.
std::optional<CloudResponse> CloudDouble::refusedToken(const CloudRequest &request)
{
    CloudAuthState &auth = m_state.auth;
    if (!auth.requireToken || isOpenPath(request.path))
        return std::nullopt;
    const QByteArray header = request.header("Authorization");
    // A header without the "Bearer " prefix yields an empty token and is refused.
    const QString token = header.startsWith("Bearer ") ? QString::fromUtf8(header.mid(7)) : QString();
    const auto owner = auth.accessTokens.constFind(token);
    if (token.isEmpty() || owner == auth.accessTokens.cend())
        return CloudResponse::error(401, QStringLiteral("Missing or invalid credentials"));
    const QString email = owner.value();
    // There is no break, so if two user records share the e-mail, the last one becomes current.
    for (const QJsonObject &user : m_state.users) {
        if (user.value("email").toString() == email)
            m_state.currentUser = user.value("documentId").toString();
    }
    return std::nullopt;
}

// Sign-in, registration with e-mail confirmation, password reset and token
// refresh, in the service's own answer forms.
void CloudDouble::addAuthRoutes()
{
    // With nextToken at 4 this stores "access-token-4" and "refresh-token-4" for the e-mail and
    // leaves nextToken at 5.
    const auto issue = [this](const QString &email) {
        CloudAuthState &auth = m_state.auth;
        const int n = auth.nextToken++;
        const QString jwt = QStringLiteral("access-token-%1").arg(n);
        const QString refresh = QStringLiteral("refresh-token-%1").arg(n);
        auth.accessTokens.insert(jwt, email);
        auth.refreshTokens.insert(refresh, email);
        return std::pair{jwt, refresh};
    };
    // The pointer points into m_state.users, so each caller uses it before anything is appended to
    // that list.
    const auto userOf = [this](const QString &email) -> QJsonObject * {
        for (QJsonObject &user : m_state.users) {
            if (user.value("email").toString() == email)
                return &user;
        }
        return nullptr;
    };

    addRoute("POST", "/auth/local", [this, issue, userOf](const CloudRequest &request) {
        const auto texts = textsOf(request, {"identifier", "password"});
        if (!texts)
            return badRequest(QStringLiteral("identifier and password must be texts"));
        // Accounts are keyed by e-mail, so the identifier must be the e-mail, not the username.
        const auto account = m_state.auth.accounts.constFind(texts->at(0));
        if (account == m_state.auth.accounts.cend() || account->password != texts->at(1))
            return badRequest(QStringLiteral("Invalid identifier or password"));
        if (!account->confirmed)
            return badRequest(QStringLiteral("Your account email is not confirmed"));
        const QJsonObject *user = userOf(texts->at(0));
        if (!user)
            return CloudResponse::error(500, QStringLiteral("Account without user record"));
        // Tokens are minted only after every check passes, so a refused sign-in leaves the token
        // tables unchanged.
        const auto [jwt, refresh] = issue(texts->at(0));
        m_state.currentUser = user->value("documentId").toString();
        QJsonObject answer{{"jwt", jwt}, {"refreshToken", refresh}, {"user", *user}};
        if (m_state.auth.properties)
            answer.insert("properties", *m_state.auth.properties);
        return CloudResponse::json(answer);
    });

    addRoute("POST", "/auth/local/register", [this, userOf](const CloudRequest &request) {
        const auto texts = textsOf(request, {"username", "email", "password", "company_name", "country"});
        if (!texts)
            return badRequest(QStringLiteral("username, email, password, company_name and country must be texts"));
        const QString email = texts->at(1);
        if (!email.contains(u'@') || texts->at(2).isEmpty())
            return badRequest(QStringLiteral("A valid e-mail address and a password are required"));
        // An address counts as taken if it has an account or only a user record.
        if (m_state.auth.accounts.contains(email) || userOf(email))
            return badRequest(QStringLiteral("Email or Username are already taken"),
                              QStringLiteral("user_already_exists"));
        // nextId is shared with the other record kinds; the new user gets "doc-N" from the same
        // number.
        const qint64 id = m_state.nextId++;
        const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
        const QJsonObject user{{"id", id},
                               {"documentId", QStringLiteral("doc-%1").arg(id)},
                               {"username", texts->at(0)},
                               {"active", true},
                               {"firstname", ""},
                               {"lastname", ""},
                               {"email", email},
                               {"createdAt", now},
                               {"updatedAt", now},
                               {"role", "technician"},
                               {"hasCloud", false}};
        m_state.users.append(user);
        // The account starts unconfirmed, so sign-in answers "not confirmed" until the
        // confirmation link is opened.
        m_state.auth.addAccount(email, texts->at(2), false);
        m_state.auth.confirmationTokens.insert(QStringLiteral("confirm-%1").arg(m_state.auth.nextToken++), email);
        return CloudResponse::json(QJsonObject{{"user", user}});
    });

    // The link of the confirmation e-mail, opened in a browser; the service
    // then sends the browser on to the application's deep link.
    addRoute("GET", "/auth/email-confirmation", [this](const CloudRequest &request) {
        // take removes the token, so a link works once; an unknown token takes as empty and
        // answers "Invalid token".
        const QString email = m_state.auth.confirmationTokens.take(request.queryValue("confirmation"));
        if (email.isEmpty() || !m_state.auth.accounts.contains(email))
            return badRequest(QStringLiteral("Invalid token"));
        m_state.auth.accounts[email].confirmed = true;
        return CloudResponse::json(QJsonObject{{"redirect", "kelvora://email-confirmed"}});
    });

    // Known or not, the answer is the same: it tells nobody which accounts exist.
    addRoute("POST", "/auth/forgot-password", [this](const CloudRequest &request) {
        const auto texts = textsOf(request, {"email"});
        if (!texts)
            return badRequest(QStringLiteral("email must be a text"));
        // A code is stored only for a known account; the reply is the same either way.
        if (m_state.auth.accounts.contains(texts->at(0)))
            m_state.auth.resetCodes.insert(QStringLiteral("reset-%1").arg(m_state.auth.nextToken++), texts->at(0));
        return CloudResponse::json(QJsonObject{{"ok", true}});
    });

    addRoute("POST", "/auth/reset-password", [this, issue, userOf](const CloudRequest &request) {
        const auto texts = textsOf(request, {"code", "password", "passwordConfirmation"});
        if (!texts)
            return badRequest(QStringLiteral("code, password and passwordConfirmation must be texts"));
        // The mismatch is checked before the code is taken, so a mistyped confirmation leaves the
        // code usable.
        if (texts->at(1) != texts->at(2))
            return badRequest(QStringLiteral("Passwords do not match"));
        // The code is consumed here even when its account has since gone.
        const QString email = m_state.auth.resetCodes.take(texts->at(0));
        if (email.isEmpty() || !m_state.auth.accounts.contains(email))
            return badRequest(QStringLiteral("Incorrect code provided"));
        m_state.auth.accounts[email].password = texts->at(1);
        // A new password ends every session of the account.
        m_state.auth.accessTokens.removeIf([&](QHash<QString, QString>::iterator it) { return it.value() == email; });
        m_state.auth.refreshTokens.removeIf([&](QHash<QString, QString>::iterator it) { return it.value() == email; });
        const QJsonObject *user = userOf(email);
        // Only the new access token is returned; issue also stores a refresh token that this
        // answer does not hand out. The user is null when no record matches.
        return CloudResponse::json(
            QJsonObject{{"jwt", issue(email).first}, {"user", user ? QJsonValue(*user) : QJsonValue()}});
    });

    // Refresh tokens are used once: each refresh hands out a new pair.
    addRoute("POST", "/token/refresh", [this, issue](const CloudRequest &request) {
        const auto texts = textsOf(request, {"refreshToken"});
        if (!texts)
            return badRequest(QStringLiteral("refreshToken must be a text"));
        // take makes each refresh token single-use: a second refresh with it gets a 401.
        const QString email = m_state.auth.refreshTokens.take(texts->at(0));
        if (email.isEmpty())
            return CloudResponse::error(401, QStringLiteral("Invalid refresh token"));
        const auto [jwt, refresh] = issue(email);
        return CloudResponse::json(QJsonObject{{"jwt", jwt}, {"refreshToken", refresh}});
    });
}

} // namespace kelvora::test
