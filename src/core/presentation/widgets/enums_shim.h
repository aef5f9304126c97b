#pragma once

namespace kelvora {

// Stand-ins for the shared enumerations until they are shared by the core.
enum class ButtonDirection { horizontal };
enum class CustomAlertType { warning };
enum class CustomFABType { large, small };

} // namespace kelvora
