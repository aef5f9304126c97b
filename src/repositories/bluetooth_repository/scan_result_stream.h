#pragma once

#include <QObject>

#include "models/bluetooth/custom_bluetooth_device.h"

namespace kelvora {

// The boards a scan finds, one event per board, and the scan's errors.
class ScanResultStream final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScanResultStream)
public:
    explicit ScanResultStream(QObject *parent = nullptr) : QObject(parent) {}

    void add(const CustomBluetoothDevice &device) { emit deviceFound(device); }
    void addError(const QString &message) { emit errorOccurred(message); }

signals:
    void deviceFound(const kelvora::CustomBluetoothDevice &device);
    void errorOccurred(const QString &message);
};

} // namespace kelvora
