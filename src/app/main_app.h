#pragma once

#include <QCoroTask>
#include <QWidget>

#include "core/enums/authentication_status.h"

class QLabel;
class QStackedLayout;

namespace kelvora {

class AppRouter;
class AuthNotifier;
class LocalizationLayer;

// The root view: the localisation layer, the router behind the authentication
// guard, the lifecycle forwarding and the periodic synchronisation's start.
class MainApp final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainApp)
public:
    explicit MainApp(QWidget *parent = nullptr);
    // Over a router of the caller's (tests bind stand-ins for routes); takes it over.
    explicit MainApp(AppRouter *router, QWidget *parent = nullptr);
    ~MainApp() override;

    AppRouter &router() const { return *m_router; }
    LocalizationLayer &localization() const { return *m_localization; }
    const QString &baseUrl() const { return m_baseUrl; }

private:
    static QCoro::Task<> initializePeriodicSync();
    void onTranslationsChanged();
    void onApplicationStateChanged(Qt::ApplicationState state);
    void onAuthenticationStatus(AuthenticationStatus status);

    QString m_baseUrl;
    AppRouter *m_router;
    AuthNotifier *m_notifier;
    LocalizationLayer *m_localization;
    QStackedLayout *m_layers;
    QLabel *m_errorPanel;
};

} // namespace kelvora
