#include "repositories/offline_database.h"

#include <QMetaType>

namespace kelvora {

namespace {
[[noreturn]] void wrongKind(const QString &name, const char *kind)
{
    throw std::invalid_argument("The filter \"" + name.toStdString() + "\" must be " + kind);
}
} // namespace

std::optional<QString> textFilter(const FindAllRequest &request, const QString &name)
{
    const QVariant value = request.filter(name);
    if (value.isNull())
        return std::nullopt;
    if (value.typeId() != QMetaType::QString)
        wrongKind(name, "text");
    return value.toString();
}

std::optional<qint64> integerFilter(const FindAllRequest &request, const QString &name)
{
    const QVariant value = request.filter(name);
    if (value.isNull())
        return std::nullopt;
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
    if (value.isNull())
        return false;
    if (value.typeId() != QMetaType::Bool)
        wrongKind(name, "a boolean");
    return value.toBool();
}

} // namespace kelvora
