/*
 * Picks the toast type and translated title from whether the failure counts as an error, then
 * shows the failure's message.
 */
#include "core/presentation/widgets/failure_toast.h"

#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/toast.h"
#include "core/utils/failure_message.h"

namespace kelvora {

void showFailureToast(const CustomException &failure, bool alwaysError)
{
    // A failure that is not an error shows as a warning unless alwaysError forces the error style.
    const bool error = alwaysError || failure.isError();
    CustomToast::show(error ? ToastType::error : ToastType::warning,
                      kelvora::tr(error ? QStringLiteral("miscellaneous.toasts.error.title")
                                        : QStringLiteral("miscellaneous.toasts.warning.title")),
                      failureMessage(&failure));
}

} // namespace kelvora
