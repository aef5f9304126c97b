#pragma once

#include <functional>

#include <QCoroTask>
#include <QString>

#include "core/config/build_variant.h"

namespace kelvora {

class HostChannel;

enum class StartupStep {
    bindToolkit,
    loadLocalization,
    loadEnv,
    initFirebase,
    configureDependencies,
    initLocalization,
    setPlatformSpecificConfigs,
    setStyles,
    initAppLinks,
};

QString startupStepName(StartupStep step);

struct StartupContext {
    BuildVariant variant = BuildVariant::current;
    QString assetsPath;
    HostChannel *host = nullptr;
    // Called as each step begins; a throw here fails that step (tests use it).
    std::function<void(StartupStep)> onStep;
};

// The ordered start-up that runs before any screen is shown.
class AppConfig final {
public:
    static QCoro::Task<> initialize(StartupContext context);

    static QCoro::Task<> loadLocalization();
    static QCoro::Task<> loadEnv(QString assetsPath);
    static QCoro::Task<> initFirebase();
    static QCoro::Task<> initLocalization();
    static void setPlatformSpecificConfigs(HostChannel *host);
    static void setStyles();
    static void initAppLinks();

    static inline const QString windowSizeChannel = QStringLiteral("zandrel/windowsize");
};

} // namespace kelvora
