/*
 * Defines the network category; only critical messages pass by default.
 */
#include "core/network/network_logging.h"

namespace kelvora {

Q_LOGGING_CATEGORY(lcNetwork, "kelvora.network", QtMsgType::QtCriticalMsg)

} // namespace kelvora
