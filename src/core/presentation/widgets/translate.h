#pragma once

#include <QHash>
#include <QString>

namespace kelvora {

// Stand-in for the translate call until the localisation layer shares it.
inline QString tr(const QString &key, const QHash<QString, QString> &namedArgs = {})
{
    Q_UNUSED(namedArgs);
    return key;
}

} // namespace kelvora
