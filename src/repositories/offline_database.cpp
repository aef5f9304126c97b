/*
 * Reads typed filters of a FindAllRequest for local list queries. A null value counts as absent. A
 * value of the wrong QVariant type throws UnknownFailure, naming the filter and the kind expected.
 */
#include "repositories/offline_database.h"

#include <QMetaType>

#include "core/exceptions/failures/unknown_failure.h"

namespace kelvora {

namespace {
[[noreturn]] void wrongKind(const QString &name, const char *kind)
{
    throw UnknownFailure(QStringLiteral("The filter \"%1\" must be %2").arg(name, QLatin1String(kind)));
}
} // namespace

std::optional<QString> textFilter(const FindAllRequest &request, const QString &name)
{
    const QVariant value = request.filter(name);
    if (value.isNull())
        return std::nullopt;
    // Only a QString passes. A number or a QByteArray is refused, not converted.
    if (value.typeId() != QMetaType::QString)
        wrongKind(name, "text");
    return value.toString();
}

std::optional<qint64> integerFilter(const FindAllRequest &request, const QString &name)
{
    const QVariant value = request.filter(name);
    if (value.isNull())
        return std::nullopt;
    // The four integer kinds are accepted. A double is refused even when it is whole, such as 3.0.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toLongLong();
    default:
        wrongKind(name, "an integer");
    }
}

bool boolFilter(const FindAllRequest &request, const QString &name)
{
    const QVariant value = request.filter(name);
    // An absent filter reads as false, so a caller cannot tell it apart from an explicit false.
    if (value.isNull())
        return false;
    if (value.typeId() != QMetaType::Bool)
        wrongKind(name, "a boolean");
    return value.toBool();
}

} // namespace kelvora
