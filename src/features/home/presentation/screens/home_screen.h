#pragma once

#include <functional>
#include <memory>

#include <QCoroTask>
#include <QPointer>

#include "core/presentation/base/base_primary_screen.h"

namespace kelvora {

class ConnectivitySource;
class HomeCard;

// The two ways to a board: through a gateway over the internet, which needs
// a network connection, and directly over Bluetooth, which needs the
// adapter on. A card whose precondition fails shows a warning toast instead.
class HomeScreen final : public BasePrimaryScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HomeScreen)
public:
    // connectivity null: the platform's; isBluetoothAvailable: the adapter's last reported state;
    // bluetoothLostReason: why Bluetooth is gone for the run, said in place of the usual warning.
    HomeScreen(std::shared_ptr<ConnectivitySource> connectivity, std::function<bool()> isBluetoothAvailable,
               std::function<QString()> bluetoothLostReason = {}, QWidget *parent = nullptr);

    HomeCard *internetCard() const { return m_internet; }
    HomeCard *bluetoothCard() const { return m_bluetooth; }

protected:
    void changeEvent(QEvent *event) override;

private:
    static QCoro::Task<> openInternet(QPointer<HomeScreen> self);
    void openBluetooth();
    void retranslate();

    std::shared_ptr<ConnectivitySource> m_connectivity;
    std::function<bool()> m_isBluetoothAvailable;
    std::function<QString()> m_bluetoothLostReason;
    HomeCard *m_internet;
    HomeCard *m_bluetooth;
};

} // namespace kelvora
