/*
 * Declares the screen shown once a Bluetooth scan has finished, built from the devices that scan
 * found. Its accessors expose the device list, the label used for an empty result and the
 * scan-again button. It retranslates on a language change.
 */
#pragma once

#include <QList>

#include "core/presentation/base/base_secondary_screen.h"
#include "models/bluetooth/custom_bluetooth_device.h"

class QLabel;
class QPushButton;

namespace kelvora {

class DiscoveryDevicesList;
class DiscoveryTitles;

// The boards a finished scan found, and the way to scan again.
class ControlBoardsDiscoveryBluetoothCompletedScreen final : public BaseSecondaryScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ControlBoardsDiscoveryBluetoothCompletedScreen)
public:
    // Takes the found devices by value, so the screen holds its own list rather than a reference
    // to the scan's.
    explicit ControlBoardsDiscoveryBluetoothCompletedScreen(QList<CustomBluetoothDevice> devices,
                                                            QWidget *parent = nullptr);

    DiscoveryDevicesList *devicesList() const { return m_list; }
    QLabel *noItemsLabel() const { return m_noItems; }
    QPushButton *scanAgainButton() const { return m_scanAgain; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void openDevice(const CustomBluetoothDevice &device);
    void scanAgain();

    DiscoveryTitles *m_titles;
    DiscoveryDevicesList *m_list = nullptr;
    QLabel *m_noItems = nullptr;
    QPushButton *m_scanAgain;
    bool m_left = false;
};

} // namespace kelvora
