/*
 * Collects the member names used in the relay's MQTT messages and replies, so that requests and
 * responses spell each key the same way.
 */
#pragma once

#include <QLatin1StringView>

namespace kelvora::MqttKeys {

// The keys of the relay's messages and replies.
inline constexpr QLatin1StringView id{"ID"};
inline constexpr QLatin1StringView data{"Dati"};
inline constexpr QLatin1StringView password{"Password"};
inline constexpr QLatin1StringView eeprom{"EEprom"};
inline constexpr QLatin1StringView rc{"RC"};
inline constexpr QLatin1StringView lock{"Lock"};
inline constexpr QLatin1StringView load{"Load"};
inline constexpr QLatin1StringView name{"Name"};
inline constexpr QLatin1StringView ret{"Ret"};

} // namespace kelvora::MqttKeys
