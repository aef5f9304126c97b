#pragma once

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include "app/routing/route_screens.h"
#include "core/config/env.h"
#include "core/database/app_database.h"
#include "core/localization/translations.h"
#include "core/platform/secure_store.h"
#include "core/presentation/widgets/toast.h"
#include "core/routing/app_router.h"
#include "core/storage/secure_storage_service.h"
#include "features/memory_configuration/memory_configuration_document.h"
#include "features/memory_configuration/utils/memory_codec.h"
#include "features/memory_configuration/utils/remote_codec.h"
#include "models/record_fixtures.h"
#include "services/app_service.h"
#include "services/memory_service.h"
#include "services/memory_type_service.h"
#include "services/mqtt_service.h"
#include "services/remote_button_service.h"
#include "services/remote_service.h"
#include "services/settings_service.h"
#include "services/user_service.h"
#include "support/cloud_double.h"
#include "support/json_support.h"
#include "support/memory_services_support.h"
#include "support/pictures.h"
#include "support/run_task.h"
#include "support/screen_support.h"
#include "support/test_fixture.h"

namespace kelvora::test {

// The memory screens over a real database file, the cloud double and the
// application's own screen bindings, in English, with a signed-in user and
// the memory types of 30, 120 and 250 places.
class MemoryScreensTest : public KelvoraTest {
protected:
    void SetUp() override
    {
        KelvoraTest::SetUp();
        // Each ASSERT returns from SetUp at the first failure, leaving the later steps undone.
        ASSERT_TRUE(startKeychain());
        ASSERT_TRUE(cloud.start());
        useCloudDouble(cloud);
        registerMemoryConfigurationServices(tempPath(QStringLiteral("kelvora.sqlite")));
        Translations::instance().setTable(QStringLiteral("en"), bundledTable(QStringLiteral("en")));

        // me is the user record as given; other is a copy with id 4 and its own document id, email
        // and username.
        me = addUser(jsonObject(kUserJson));
        other = addUser(changed(jsonObject(kUserJson),
                                {{"id", 4}, {"documentId", "u4"}, {"email", "bea@example.com"}, {"username", "bea"}}));
        // The cloud double gets only the first user, marked current, before the app's current user
        // is set by email.
        cloud.state().seed(QJsonObject{{"users", QJsonArray{jsonObject(kUserJson)}}, {"currentUser", "u3"}});
        runTask(serviceLocator().get<AppService>().setCurrentUserEmail(QStringLiteral("ada@example.com")));
        for (int size : {30, 120, 250}) {
            // Each type uses its size as id and t<size> and M<size> as document id and type; for
            // 30 that is id 30, t30 and M30.
            QJsonObject type = changed(jsonObject(kMemoryTypeJson), {{"id", size},
                                                                     {"documentId", QStringLiteral("t%1").arg(size)},
                                                                     {"size", size},
                                                                     {"type", QStringLiteral("M%1").arg(size)}});
            runTask(serviceLocator().get<MemoryTypeService>().pullOne(MemoryTypeApiDTO::fromJson(type)));
        }
    }

    void TearDown() override
    {
        // The router goes first; then any toasts left on the default window are deleted, so none
        // carries into the next test.
        router.reset();
        for (CustomToast *toast : ToastLayer::defaultWindow() ? ToastLayer::of(ToastLayer::defaultWindow())->toasts()
                                                              : QList<CustomToast *>())
            delete toast;
        // Translations go back to an empty Italian table and Env is cleared before the base
        // TearDown.
        Translations::instance().setTable(QStringLiteral("it"), {});
        Env::clear();
        KelvoraTest::TearDown();
    }

    static QJsonObject bundledTable(const QString &language)
    {
        QFile file(QStringLiteral(":/translations/%1.json").arg(language));
        // A missing resource gives an empty table rather than a failure.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    static QString en(const QString &key, const QHash<QString, QString> &args = {})
    {
        return Translations::instance().translate(key, args);
    }

    static User addUser(const QJsonObject &json)
    {
        User user;
        // The id comes from pullOne; only the id and the email are filled in.
        user.id = runTask(serviceLocator().get<UserService>().pullOne(UserApiDTO::fromJson(json)));
        user.email = json.value("email").toString();
        return user;
    }

    static MemoryType typeOfSize(int size)
    {
        return runTask(serviceLocator().get<MemoryTypeService>().findOneBySize(size));
    }

    static Remote physical(const QString &code, const QString &name, int order = 1, int channel = 1)
    {
        Remote r;
        r.code = code;
        r.name = name;
        // Each physical remote has counter 7 and one button with the given order and channel.
        r.counter = QStringLiteral("7");
        RemoteButton button;
        button.order = order;
        button.channel = channel;
        r.remoteButtons = QList<RemoteButton>{button};
        return r;
    }

    static Remote virtualRemote(const QString &code)
    {
        Remote r;
        r.code = code;
        r.name = QStringLiteral("Virtual ") + code;
        r.type = RemoteType::virtual_;
        return r;
    }

    Memory memoryOf(const QString &name, std::optional<QString> address, QList<Remote> remotes, int size = 30,
                    std::optional<User> owner = std::nullopt) const
    {
        Memory m;
        m.name = name;
        m.address = std::move(address);
        m.memoryType = typeOfSize(size);
        // When no owner is given, the memory belongs to me.
        m.user = owner.value_or(me);
        m.remotes = std::move(remotes);
        return m;
    }

    // Returns the id that create gives back.
    static qint64 store(const Memory &memory) { return runTask(serviceLocator().get<MemoryService>().create(memory)); }

    // Opens the routes on the application's own bindings, at the given size.
    void open(QList<PageRouteInfo> routes, QSize size = {390, 696})
    {
        AppRouter::Options options = test::routerOptions();
        options.screens = boundScreens();
        for (const QString &name : standIns)
            options.screens.insert(name, [name](const PageRouteInfo &) {
                auto *standIn = new QWidget;
                standIn->setObjectName(name);
                return standIn;
            });
        for (auto it = screenOverrides.cbegin(); it != screenOverrides.cend(); ++it)
            options.screens.insert(it.key(), it.value());
        options.animated = false;
        ASSERT_TRUE(showRouter(router, options, size));
        router->view()->activateWindow();
        // Replaces the whole stack. If the router does not become idle with a screen, the ASSERT
        // below returns from open only.
        router->replaceAll(std::move(routes));
        ASSERT_TRUE(waitUntil([&] { return router->isIdle() && router->currentScreen(); }));
    }

    template <class Screen> Screen *screen() const
    {
        // Null without a router, or when the current screen is of another type.
        return router ? qobject_cast<Screen *>(router->currentScreen()) : nullptr;
    }

    // Needs an open router; false while a route change is still under way.
    bool showing(const QString &routeName) const { return router->isIdle() && router->currentRouteName() == routeName; }

    static QStringList toastMessages()
    {
        QStringList messages;
        if (QWidget *window = ToastLayer::defaultWindow())
            for (CustomToast *toast : ToastLayer::of(window)->toasts())
                messages.append(toast->message());
        return messages;
    }

    // A picture for review under build/screenshots.
    void snap(const QString &name) const
    {
        // Lets pending events run so that the grab shows the latest state.
        QApplication::processEvents();
        ASSERT_TRUE(test::savePicture(router->view()->grab(),
                                      screenshotDir() + QLatin1Char('/') + name + QStringLiteral(".png")));
    }

    // Routes opened as plain pages instead of their screens.
    QStringList standIns;
    // Screens made by the test in place of the application's binding.
    AppRouter::ScreenBindings screenOverrides;
    CloudDouble cloud;
    User me;
    User other;
    std::unique_ptr<AppRouter> router;
};

} // namespace kelvora::test
