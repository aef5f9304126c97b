/*
 * Maps each ApiErrorKind to the fixed name used in log lines, one string literal per enumerator.
 */
#include "core/network/api_error.h"

namespace kelvora {

QString apiErrorKindName(ApiErrorKind kind)
{
    switch (kind) {
    case ApiErrorKind::connectionTimeout:
        return QStringLiteral("connectionTimeout");
    case ApiErrorKind::sendTimeout:
        return QStringLiteral("sendTimeout");
    case ApiErrorKind::receiveTimeout:
        return QStringLiteral("receiveTimeout");
    case ApiErrorKind::badCertificate:
        return QStringLiteral("badCertificate");
    case ApiErrorKind::badResponse:
        return QStringLiteral("badResponse");
    case ApiErrorKind::cancel:
        return QStringLiteral("cancel");
    case ApiErrorKind::connectionError:
        return QStringLiteral("connectionError");
    case ApiErrorKind::unknown:
        return QStringLiteral("unknown");
    }
    // Reached only for a value outside the listed enumerators, such as one cast from an integer;
    // it falls back to the same name as unknown.
    return QStringLiteral("unknown");
}

} // namespace kelvora
