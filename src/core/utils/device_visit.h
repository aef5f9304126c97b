#pragma once

#include <atomic>
#include <functional>

#include <QString>

namespace kelvora {

// One visit of a device's flow, as the flow's later routes name it. The
// device alone is not enough: the same board can be opened twice, one visit
// above the other, and each screen must join its own.
struct DeviceVisit {
    QString deviceId;
    quint64 id = 0;

    // A visit no earlier one of this run shares.
    static DeviceVisit next(QString deviceId)
    {
        static std::atomic<quint64> last{0};
        return {std::move(deviceId), ++last};
    }

    bool operator==(const DeviceVisit &) const = default;
    std::size_t hash() const { return qHash(deviceId) ^ (std::hash<quint64>{}(id) << 1); }
    QString toString() const { return deviceId + QLatin1Char('#') + QString::number(id); }
};

} // namespace kelvora
