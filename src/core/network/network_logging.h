#pragma once

#include <QLoggingCategory>

namespace kelvora {

// The HTTP client's logger; off unless enabled by a filter rule.
Q_DECLARE_LOGGING_CATEGORY(lcNetwork)

} // namespace kelvora
