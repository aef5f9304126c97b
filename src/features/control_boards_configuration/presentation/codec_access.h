#pragma once

#include <optional>
#include <type_traits>

#include "core/presentation/widgets/failure_toast.h"
#include "core/utils/hex_utils.h"
#include "features/control_boards_configuration/exceptions/failures/configuration_value_failure.h"

namespace kelvora {

// Runs a call on the configuration document made from a screen. A block that cannot give or take the
// value is announced by the error toast (when `announce`) instead of throwing
// out of a slot: nothing for a read, false for a write.
template <class Call> auto tryCodec(Call &&call, bool announce = true)
{
    using Result = std::invoke_result_t<Call>;
    const auto fail = [announce](const HexBlockError &error) {
        if (announce)
            showFailureToast(ConfigurationValueFailure(QString::fromUtf8(error.what())));
    };
    if constexpr (std::is_void_v<Result>) {
        try {
            call();
            return true;
        } catch (const HexBlockError &error) {
            fail(error);
            return false;
        }
    } else {
        try {
            return std::optional<Result>(call());
        } catch (const HexBlockError &error) {
            fail(error);
            return std::optional<Result>();
        }
    }
}

} // namespace kelvora
