#pragma once

#include <memory>

#include <QCoroTask>
#include <QPointer>

#include "core/exceptions/custom_exception.h"
#include "core/presentation/base/base_secondary_screen.h"

class QScrollArea;

namespace kelvora {

class AccountCubit;
class AppService;
class AuthService;
class ConnectivitySource;
class DangerZone;
class RetryError;
class Spinner;
class SummaryCard;
class UserService;
struct User;

// The signed-in user's e-mail and role, and the deletion of the account:
// refused offline, asked for, then the user is signed out.
class SettingsAccountScreen final : public BaseSecondaryScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsAccountScreen)
public:
    // connectivity null: the platform's.
    SettingsAccountScreen(std::shared_ptr<UserService> users, std::shared_ptr<AuthService> auth,
                          std::shared_ptr<AppService> app, std::shared_ptr<ConnectivitySource> connectivity = {},
                          QWidget *parent = nullptr);

    AccountCubit *cubit() const { return m_cubit; }
    RetryError *retryError() const { return m_retry; }
    SummaryCard *informationCard() const { return m_card; }
    DangerZone *dangerZone() const { return m_danger; }

    // The translated text of a failure of this screen: a missing user reads
    // as not found; none as unknown.
    static QString failureMessage(const CustomException *failure, bool debugMode);
    // The translated name of a role.
    static QString roleText(const QString &role);

    // What the delete button does.
    void requestDeletion();

protected:
    void changeEvent(QEvent *event) override;

private:
    void render();
    void onState();
    void showInformation(const User &user);
    // On top of the router's stack, under any dialog.
    bool isShown() const;
    static QCoro::Task<> confirmDeletion(QPointer<SettingsAccountScreen> self);

    std::shared_ptr<ConnectivitySource> m_connectivity;
    AccountCubit *m_cubit;
    Spinner *m_spinner;
    RetryError *m_retry;
    QScrollArea *m_scroll;
    QWidget *m_content;
    SummaryCard *m_card = nullptr;
    DangerZone *m_danger;
    FailurePtr m_shownFailure;
    bool m_signingOut = false;
};

} // namespace kelvora
