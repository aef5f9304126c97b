#pragma once

#include <QJsonObject>
#include <QString>

#include "core/enums/mqtt_topic.h"

namespace kelvora {

// Locks (true) or unlocks the receiver memory. Sent for a reply, which is not read.
struct LockEepromRcMqttRequest final {
    static constexpr MqttTopic topic = MqttTopic::lockEEPromRC;
    using Response = void;

    QString id;
    bool lock = false;

    QJsonObject toJson() const;
};

} // namespace kelvora
