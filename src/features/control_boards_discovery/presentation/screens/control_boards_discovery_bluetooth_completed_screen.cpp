/*
 * Shows the result of a Bluetooth scan: a heading, a divider, then either a "no items" label or
 * the list of found devices, and a flat text button to scan again. Choosing a device replaces this
 * page with its connection route, and the button replaces it with a fresh Bluetooth discovery
 * route. m_left lets only the first of these leave, so a double tap cannot push two pages. Texts
 * come from translations and are reapplied on each language change.
 */
#include "features/control_boards_discovery/presentation/screens/control_boards_discovery_bluetooth_completed_screen.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/base_secondary_app_bar.h"
#include "core/presentation/widgets/kit_painting.h"
#include "core/routing/app_router.h"
#include "core/routing/app_routes.h"
#include "core/theme/app_theme.h"
#include "core/theme/text_styles.h"
#include "features/control_boards_discovery/presentation/discovery_navigation.h"
#include "features/control_boards_discovery/presentation/widgets/discovery_devices_list.h"
#include "features/control_boards_discovery/presentation/widgets/discovery_divider.h"
#include "features/control_boards_discovery/presentation/widgets/discovery_titles.h"

namespace kelvora {

namespace {
const QString prefix = QStringLiteral("features.control_boards_discovery.presentation.screens.bluetooth_completed.");

// For example, "title" becomes the prefix followed by "title".
QString text(const char *key)
{
    return kelvora::tr(prefix + QLatin1String(key));
}
} // namespace

ControlBoardsDiscoveryBluetoothCompletedScreen::ControlBoardsDiscoveryBluetoothCompletedScreen(
    QList<CustomBluetoothDevice> devices, QWidget *parent)
    : BaseSecondaryScreen(new BaseSecondaryAppBar(true), nullptr, new QWidget, nullptr, true, parent),
      m_titles(new DiscoveryTitles(QString(), QString(), body())), m_scanAgain(new QPushButton(body()))
{
    setObjectName(QStringLiteral("discoveryBluetoothCompletedScreen"));
    auto *column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(m_titles);
    column->addWidget(new DiscoveryDivider(body()));
    // Only the empty case creates m_noItems and only the other creates m_list, which is why
    // retranslate tests m_noItems.
    if (devices.isEmpty()) {
        m_noItems = new QLabel(body());
        m_noItems->setObjectName(QStringLiteral("discoveryNoItems"));
        m_noItems->setFont(TextStyles::subheaderLight.font());
        kit::setTextColor(m_noItems, kit::argb(0xFF91979D));
        m_noItems->setAlignment(Qt::AlignCenter);
        m_noItems->setWordWrap(true);
        // Stretch 1 lets the label or list take the free height, keeping the button at the bottom.
        column->addWidget(m_noItems, 1);
    } else {
        m_list = new DiscoveryDevicesList(
            std::move(devices), [this](const CustomBluetoothDevice &device) { openDevice(device); }, body());
        column->addWidget(m_list, 1);
    }

    // A text button: the scan again is the screen's second way on.
    m_scanAgain->setObjectName(QStringLiteral("discoveryScanAgain"));
    m_scanAgain->setFlat(true);
    m_scanAgain->setCursor(Qt::PointingHandCursor);
    m_scanAgain->setFont(TextStyles::bodyHeavy.font());
    m_scanAgain->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 12px 8px; }")
            .arg(AppTheme::light().primary.name()));
    connect(m_scanAgain, &QPushButton::clicked, this, &ControlBoardsDiscoveryBluetoothCompletedScreen::scanAgain);
    column->addWidget(m_scanAgain, 0, Qt::AlignHCenter);
    retranslate();
}

void ControlBoardsDiscoveryBluetoothCompletedScreen::retranslate()
{
    m_titles->setTexts(text("title"), text("subtitle"));
    if (m_noItems)
        m_noItems->setText(text("list.no_items_found"));
    m_scanAgain->setText(text("button.no_device_found"));
}

void ControlBoardsDiscoveryBluetoothCompletedScreen::openDevice(const CustomBluetoothDevice &device)
{
    AppRouter *router = AppRouter::of(this);
    // Without a router, m_left stays false, so a later tap can try again.
    if (m_left || !router)
        return;
    m_left = true;
    // Replaces rather than pushes, so back does not return to this result page.
    router->replace(connectionRouteFor(device));
}

void ControlBoardsDiscoveryBluetoothCompletedScreen::scanAgain()
{
    AppRouter *router = AppRouter::of(this);
    if (m_left || !router)
        return;
    m_left = true;
    router->replace(ControlBoardsDiscoveryBluetoothRoute());
}

void ControlBoardsDiscoveryBluetoothCompletedScreen::changeEvent(QEvent *event)
{
    BaseSecondaryScreen::changeEvent(event);
    // Only language changes touch the texts; other change events just reach the base class.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

} // namespace kelvora
