/*
 * Declares the live-scan screen: it owns a BluetoothDiscoveryBloc built from the injected service
 * and clock, and the widgets that the bloc's state is drawn into.
 */
#pragma once

#include <memory>

#include "core/presentation/base/base_secondary_screen.h"
#include "models/bluetooth/custom_bluetooth_device.h"

class QStackedLayout;

namespace kelvora {

class BluetoothDiscoveryBloc;
class BluetoothService;
class DiscoveryCaption;
class DiscoveryDevicesList;
class DiscoveryGif;
class DiscoveryTitles;
class RetryError;
class WorkerClock;

// Scans for boards and lists them as the probe finds them; when the list
// ends it gives way to the completed screen. Leaving it stops the scan.
class ControlBoardsDiscoveryBluetoothScreen final : public BaseSecondaryScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ControlBoardsDiscoveryBluetoothScreen)
public:
    // Height cap in pixels for the device list; taller content scrolls inside it.
    static constexpr int listMaxHeight = 200;

    explicit ControlBoardsDiscoveryBluetoothScreen(std::shared_ptr<BluetoothService> bluetooth,
                                                   std::shared_ptr<WorkerClock> clock = {}, QWidget *parent = nullptr);
    ~ControlBoardsDiscoveryBluetoothScreen() override;

    BluetoothDiscoveryBloc *bloc() const { return m_bloc; }
    RetryError *retryError() const { return m_retry; }
    DiscoveryDevicesList *devicesList() const { return m_list; }
    DiscoveryGif *gif() const { return m_gif; }

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void render();
    void retranslate();
    void openDevice(const CustomBluetoothDevice &device);

    BluetoothDiscoveryBloc *m_bloc;
    QStackedLayout *m_pages = nullptr;
    QWidget *m_scanning = nullptr;
    DiscoveryGif *m_gif = nullptr;
    DiscoveryTitles *m_titles = nullptr;
    DiscoveryCaption *m_caption = nullptr;
    DiscoveryDevicesList *m_list = nullptr;
    RetryError *m_retry = nullptr;
    // Set on the first show, so the scan is submitted only once per screen.
    bool m_started = false;
    // Set when the screen navigates away, so a success and a tap cannot both replace the route.
    bool m_left = false;
};

} // namespace kelvora
