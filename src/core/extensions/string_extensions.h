#pragma once

#include <QHash>
#include <QString>

namespace kelvora {

// The one translate call of every screen: the current language's text of a
// dotted key, placeholders "{name}" filled from namedArgs, each backslash-n a
// line break. Inside QObject classes call it as kelvora::tr (QObject::tr hides it).
QString tr(const QString &key, const QHash<QString, QString> &namedArgs = {});

} // namespace kelvora
