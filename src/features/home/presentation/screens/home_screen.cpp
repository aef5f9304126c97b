/*
 * Builds the home screen: an app bar over a scrollable column holding an internet card and a
 * Bluetooth card. makeBody creates the cards before the base class takes the body, and the
 * constructor then finds them by object name to attach taps and to retranslate them later. The
 * internet tap runs a detached connectivity check and pushes the internet discovery route only
 * when online. The Bluetooth tap checks availability at once and either warns, reports the lost
 * reason as an error, or pushes the Bluetooth discovery route.
 */
#include "features/home/presentation/screens/home_screen.h"

#include <QEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/extensions/string_extensions.h"
#include "core/network/network_info.h"
#include "core/presentation/widgets/base_primary_app_bar.h"
#include "core/presentation/widgets/toast.h"
#include "core/routing/app_router.h"
#include "core/routing/app_routes.h"
#include "core/utils/async.h"
#include "features/home/presentation/widgets/home_card.h"

namespace kelvora {

namespace {
const QString prefix = QStringLiteral("features.home.presentation.screens.home.");

// Every key passed in is relative to the home screen prefix.
QString text(const char *key)
{
    return kelvora::tr(prefix + QLatin1String(key));
}

void warn(const char *key)
{
    CustomToast::show(ToastType::warning, kelvora::tr(QStringLiteral("miscellaneous.toasts.warning.title")), text(key));
}

// The column of the two cards, scrolled when the window is too low for it.
QWidget *makeBody()
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("homeScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("homeCards"));
    auto *column = new QVBoxLayout(content);
    // Room for the cards' shadows on every side.
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(16);
    auto *internet = new HomeCard(text("button.internet_connection.title"), text("button.internet_connection.subtitle"),
                                  HomeCard::Icon::globe, {}, content);
    internet->setObjectName(QStringLiteral("internetCard"));
    auto *bluetooth =
        new HomeCard(text("button.bluetooth_connection.title"), text("button.bluetooth_connection.subtitle"),
                     HomeCard::Icon::bluetooth, {}, content);
    bluetooth->setObjectName(QStringLiteral("bluetoothCard"));
    column->addWidget(internet);
    column->addWidget(bluetooth);
    column->addStretch(1);
    scroll->setWidget(content);
    return scroll;
}
} // namespace

HomeScreen::HomeScreen(std::shared_ptr<ConnectivitySource> connectivity, std::function<bool()> isBluetoothAvailable,
                       std::function<QString()> bluetoothLostReason, QWidget *parent)
    : BasePrimaryScreen(new BasePrimaryAppBar(text("title")), makeBody(), QMargins(0, 0, 0, 0), parent),
      m_connectivity(std::move(connectivity)), m_isBluetoothAvailable(std::move(isBluetoothAvailable)),
      m_bluetoothLostReason(std::move(bluetoothLostReason)),
      m_internet(findChild<HomeCard *>(QStringLiteral("internetCard"))),
      m_bluetooth(findChild<HomeCard *>(QStringLiteral("bluetoothCard")))
{
    setObjectName(QStringLiteral("homeScreen"));
    // this converts to the QPointer parameter, so the coroutine can notice if the screen is
    // destroyed while it waits.
    m_internet->setOnTap([this] { runDetached(openInternet(this)); });
    m_bluetooth->setOnTap([this] { openBluetooth(); });
}

void HomeScreen::changeEvent(QEvent *event)
{
    BasePrimaryScreen::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

void HomeScreen::retranslate()
{
    appBar()->setTitle(text("title"));
    m_internet->setTexts(text("button.internet_connection.title"), text("button.internet_connection.subtitle"));
    m_bluetooth->setTexts(text("button.bluetooth_connection.title"), text("button.bluetooth_connection.subtitle"));
}

QCoro::Task<> HomeScreen::openInternet(QPointer<HomeScreen> self)
{
    // Dereferenced before the first co_await, while the screen that started the coroutine is still
    // alive.
    NetworkInfo networkInfo(self->m_connectivity);
    const bool online = co_await networkInfo.checkConnection();
    // The screen may have been destroyed during the connection check.
    if (!self)
        co_return;
    if (!online) {
        warn("toasts.warning.internet_not_available");
        co_return;
    }
    AppRouter *router = AppRouter::of(self);
    // The visibility check skips the push if the user has left this screen while the check ran.
    if (router && self->isVisible())
        router->push(ControlBoardsDiscoveryInternetRoute());
}

void HomeScreen::openBluetooth()
{
    // A missing availability callback counts as Bluetooth being unavailable.
    if (!m_isBluetoothAvailable || !m_isBluetoothAvailable()) {
        const QString lost = m_bluetoothLostReason ? m_bluetoothLostReason() : QString();
        // With no lost reason a plain warning is shown; otherwise an error toast is shown with the
        // reason passed as the "reason" parameter.
        if (lost.isEmpty())
            warn("toasts.warning.bluetooth_not_available");
        else
            CustomToast::show(
                ToastType::error, kelvora::tr(QStringLiteral("miscellaneous.toasts.error.title")),
                kelvora::tr(QStringLiteral("failures.bluetooth_lost"), {{QStringLiteral("reason"), lost}}));
        return;
    }
    if (AppRouter *router = AppRouter::of(this))
        router->push(ControlBoardsDiscoveryBluetoothRoute());
}

} // namespace kelvora
