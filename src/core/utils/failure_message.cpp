/*
 * Gets the failure's text through ErrorUtils::getErrorMessage and translates it. For the three
 * failure kinds that carry named arguments, it passes those arguments along.
 */
#include "core/utils/failure_message.h"

#include "core/exceptions/failures/local_database_failure.h"
#include "core/exceptions/failures/network_failures.h"
#include "core/extensions/string_extensions.h"
#include "core/utils/error_utils.h"

namespace kelvora {

QString failureMessage(const CustomException *failure, std::optional<bool> debugMode)
{
    const QString text = ErrorUtils::getErrorMessage(failure, debugMode);
    const auto *unreachable = dynamic_cast<const CloudUnreachableFailure *>(failure);
    // The arguments apply only when the text is the translation key; a debug form falls through to
    // the plain translation.
    if (unreachable && text == unreachable->translationKey())
        return kelvora::tr(text, unreachable->namedArgs());
    const auto *pageNotFound = dynamic_cast<const CloudPageNotFoundFailure *>(failure);
    if (pageNotFound && text == pageNotFound->translationKey())
        return kelvora::tr(text, pageNotFound->namedArgs());
    const auto *local = dynamic_cast<const LocalDatabaseFailure *>(failure);
    if (local && text == local->translationKey())
        return kelvora::tr(text, local->namedArgs());
    return kelvora::tr(text);
}

} // namespace kelvora
