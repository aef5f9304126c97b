#include "app/startup_problem.h"

#include <QUrl>

#include "core/config/env.h"
#include "core/network/api_client.h"
#include "core/platform/secure_store.h"
#include "core/utils/error_hooks.h"

namespace kelvora {

namespace {
const QString startAgain = QStringLiteral("then start Kelvora again.");

QString settingsFile()
{
    return Env::sourcePath().isEmpty() ? QStringLiteral("the .env settings file") : Env::sourcePath();
}
} // namespace

StartupProblem::StartupProblem(QString reason, QString remedy)
    : std::runtime_error((reason + QLatin1Char(' ') + remedy).toStdString()), m_reason(std::move(reason)),
      m_remedy(std::move(remedy))
{
}

QString StartupProblem::text() const
{
    return m_reason + QLatin1Char(' ') + m_remedy;
}

StartupProblem StartupProblem::from(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const StartupProblem &problem) {
        return problem;
    } catch (const EnvFileException &e) {
        return {QString::fromStdString(e.what()) + QLatin1Char('.'),
                QStringLiteral("Copy .env.example from the same folder to .env, set BASE_URL in it to the address of "
                               "the cloud service, ") +
                    startAgain};
    } catch (const InsecureBaseUrlError &) {
        const QUrl url(Env::value(QStringLiteral("BASE_URL")).trimmed());
        return {
            QStringLiteral("BASE_URL in %1 is %2: passwords and tokens would travel over it unencrypted. Plain http "
                           "is accepted only for this computer (127.0.0.1, ::1, localhost).")
                .arg(settingsFile(), url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery).toString()),
            QStringLiteral("Edit BASE_URL in %1 to the https address of the cloud service, ").arg(settingsFile()) +
                startAgain};
    } catch (const SecureStoreError &e) {
        switch (e.kind()) {
        case SecureStoreError::Kind::unavailable:
            return {QStringLiteral("Kelvora keeps your sign-in in the desktop keyring, and no keyring service (Secret "
                                   "Service) runs in this session."),
                    QStringLiteral("Start gnome-keyring or another Secret Service provider, ") + startAgain};
        case SecureStoreError::Kind::locked:
            return {QStringLiteral("The desktop keyring is locked, or its unlock prompt was cancelled."),
                    QStringLiteral("Unlock the keyring (for example in the Passwords and Keys application), ") +
                        startAgain};
        case SecureStoreError::Kind::failed:
            // A dismissed unlock or "new keyring" prompt ends here too.
            return {QStringLiteral("Kelvora keeps your sign-in in the desktop keyring, and the keyring could not be "
                                   "used: ") +
                        QString::fromStdString(e.what()),
                    QStringLiteral("Unlock the keyring, or create one when asked (the Passwords and Keys application "
                                   "makes a default keyring), ") +
                        startAgain};
        }
    } catch (...) {
    }
    return {ErrorHooks::describe(error),
            QStringLiteral("Start Kelvora again; if this keeps happening, start it from a terminal and report what it "
                           "prints.")};
}

} // namespace kelvora
