/*
 * Runs a Bluetooth scan through a BluetoothDiscoveryBloc and draws each of its states. A stacked
 * layout switches between the scanning page (animation, titles, caption and a growing device list)
 * and a retry page shown on failure. The scan is submitted once, on the first show, and every
 * stateChanged re-renders. Success replaces this route with the completed screen, and tapping a
 * device replaces it with that device's connection route; m_left lets only one of these
 * navigations happen. Destruction closes the bloc.
 */
#include "features/control_boards_discovery/presentation/screens/control_boards_discovery_bluetooth_screen.h"

#include <QEvent>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/base_secondary_app_bar.h"
#include "core/presentation/widgets/retry_error.h"
#include "core/routing/app_router.h"
#include "core/utils/failure_message.h"
#include "features/control_boards_discovery/bloc/bluetooth_discovery_bloc.h"
#include "features/control_boards_discovery/presentation/control_boards_discovery_routes.h"
#include "features/control_boards_discovery/presentation/discovery_navigation.h"
#include "features/control_boards_discovery/presentation/widgets/discovery_caption.h"
#include "features/control_boards_discovery/presentation/widgets/discovery_devices_list.h"
#include "features/control_boards_discovery/presentation/widgets/discovery_divider.h"
#include "features/control_boards_discovery/presentation/widgets/discovery_gif.h"
#include "features/control_boards_discovery/presentation/widgets/discovery_titles.h"

namespace kelvora {

namespace {
// Translation keys are this prefix plus a short key, so text("title") looks up prefix + "title".
const QString prefix = QStringLiteral("features.control_boards_discovery.presentation.screens.bluetooth.");

QString text(const char *key)
{
    return kelvora::tr(prefix + QLatin1String(key));
}
} // namespace

ControlBoardsDiscoveryBluetoothScreen::ControlBoardsDiscoveryBluetoothScreen(
    std::shared_ptr<BluetoothService> bluetooth, std::shared_ptr<WorkerClock> clock, QWidget *parent)
    : BaseSecondaryScreen(new BaseSecondaryAppBar(true), nullptr, new QWidget, nullptr, true, parent),
      m_bloc(new BluetoothDiscoveryBloc(std::move(bluetooth), std::move(clock), this))
{
    setObjectName(QStringLiteral("discoveryBluetoothScreen"));
    // Both pages sit in this stacked layout on the body, and render() chooses the current one.
    m_pages = new QStackedLayout(body());

    m_scanning = new QWidget(body());
    m_scanning->setObjectName(QStringLiteral("discoveryScanning"));
    auto *column = new QVBoxLayout(m_scanning);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    m_gif = new DiscoveryGif(160, m_scanning);
    column->addWidget(m_gif, 0, Qt::AlignHCenter);
    m_titles = new DiscoveryTitles(QString(), QString(), m_scanning);
    column->addWidget(m_titles);
    column->addWidget(new DiscoveryDivider(m_scanning));
    m_caption = new DiscoveryCaption(QString(), m_scanning);
    column->addWidget(m_caption);
    // Starts empty; every tap goes to openDevice.
    m_list = new DiscoveryDevicesList(
        {}, [this](const CustomBluetoothDevice &device) { openDevice(device); }, m_scanning);
    column->addWidget(m_list);
    column->addStretch(1);
    m_pages->addWidget(m_scanning);

    // Retry resubmits the scan to the same bloc, so devices already listed stay.
    m_retry = new RetryError(
        QString(), [this] { m_bloc->add(BluetoothDiscoverySubmitted{}); }, body());
    m_retry->setObjectName(QStringLiteral("discoveryRetryError"));
    m_pages->addWidget(m_retry);

    connect(m_bloc, &BluetoothDiscoveryBloc::stateChanged, this, &ControlBoardsDiscoveryBluetoothScreen::render);
    retranslate();
    // Draws the bloc's current state at once instead of waiting for the first stateChanged.
    render();
}

ControlBoardsDiscoveryBluetoothScreen::~ControlBoardsDiscoveryBluetoothScreen()
{
    // Stops the scan and its probes.
    m_bloc->close();
}

void ControlBoardsDiscoveryBluetoothScreen::showEvent(QShowEvent *event)
{
    BaseSecondaryScreen::showEvent(event);
    // Only the first show starts the scan; showing again after a hide does not restart it.
    if (m_started)
        return;
    m_started = true;
    // Posted with zero delay, so the event is added after showEvent has returned rather than
    // inside it.
    QTimer::singleShot(0, this, [this] { m_bloc->add(BluetoothDiscoverySubmitted{}); });
}

void ControlBoardsDiscoveryBluetoothScreen::retranslate()
{
    m_titles->setTexts(text("title"), text("subtitle"));
    m_caption->setText(text("caption"));
}

void ControlBoardsDiscoveryBluetoothScreen::render()
{
    const BluetoothDiscoveryState &state = m_bloc->state();
    if (state.status == BluetoothDiscoveryStatus::failure) {
        m_retry->setMessage(failureMessage(state.exception));
        m_pages->setCurrentWidget(m_retry);
    } else {
        m_pages->setCurrentWidget(m_scanning);
    }
    // Runs for every status, including failure, and setDevices only adds, so boards found before a
    // failure stay listed.
    m_list->setDevices(state.devices);
    m_list->setVisible(!state.devices.isEmpty());
    // The list is capped at listMaxHeight: content 320 px tall gives a fixed 200 px that scrolls,
    // while content 120 px tall gives exactly 120 px.
    m_list->setFixedHeight(qMin(m_list->contentHeight(), listMaxHeight));

    // Navigates on success only when a router exists and the screen is visible; otherwise m_left
    // stays false, so a later render, for example after a language change, can still navigate.
    if (state.status == BluetoothDiscoveryStatus::success && !m_left) {
        AppRouter *router = AppRouter::of(this);
        if (router && isVisible()) {
            // Set before replace, so a render triggered during navigation cannot replace the route
            // a second time.
            m_left = true;
            router->replace(ControlBoardsDiscoveryBluetoothCompletedRoute(state.devices));
        }
    }
}

void ControlBoardsDiscoveryBluetoothScreen::openDevice(const CustomBluetoothDevice &device)
{
    AppRouter *router = AppRouter::of(this);
    // Ignores taps once the screen has left, whether through success or an earlier tap.
    if (m_left || !router)
        return;
    m_left = true;
    router->replace(connectionRouteFor(device));
}

void ControlBoardsDiscoveryBluetoothScreen::changeEvent(QEvent *event)
{
    BaseSecondaryScreen::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        // Re-renders so the failure message on the retry page is also shown in the new language.
        render();
    }
}

} // namespace kelvora
