#pragma once

#include <memory>
#include <optional>

#include <QCoroTask>
#include <QPointer>

#include "core/exceptions/custom_exception.h"
#include "core/platform/app_version.h"
#include "core/presentation/base/base_secondary_screen.h"

class QLabel;
class QScrollArea;

namespace kelvora {

class ActionList;
class PageRouteInfo;
class AppService;
class AuthService;
class CustomSwitch;
class SettingsCubit;

// The settings menu: the debug switch, the ways to the remotes
// configuration, the language and the account, the password-reset request
// (after a confirmation) and the logout (without one), and the version line.
class SettingsScreen final : public BaseSecondaryScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsScreen)
public:
    // versions null: the values the build stamped.
    SettingsScreen(std::shared_ptr<AuthService> auth, std::shared_ptr<AppService> app,
                   std::shared_ptr<AppVersionSource> versions = {}, QWidget *parent = nullptr);

    SettingsCubit *cubit() const { return m_cubit; }
    ActionList *menuList() const { return m_menu; }
    ActionList *accountList() const { return m_account; }
    CustomSwitch *debugSwitch() const;
    QLabel *versionLabel() const { return m_version; }

    // "v1.2.3 (45)".
    static QString versionText(const AppVersion &version);

protected:
    void changeEvent(QEvent *event) override;

private:
    void render();
    void retranslate();
    void onState();
    void setDebugMode(bool on);
    void open(const PageRouteInfo &route);
    static QCoro::Task<> confirmPasswordReset(QPointer<SettingsScreen> self);
    static QCoro::Task<> readVersion(QPointer<SettingsScreen> self, std::shared_ptr<AppVersionSource> versions);

    SettingsCubit *m_cubit;
    QWidget *m_lists = nullptr;
    ActionList *m_menu = nullptr;
    ActionList *m_account = nullptr;
    QLabel *m_version = nullptr;
    FailurePtr m_shownFailure;
};

} // namespace kelvora
