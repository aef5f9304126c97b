/*
 * Turns a find-all request into the one-line text that the services log.
 */
#include "services/board_pull_pages.h"

#include <QStringList>

namespace kelvora {

QString requestText(const FindAllRequest &request)
{
    QStringList query;
    for (const auto &[name, value] : request.toJson())
        query.append(name + QStringLiteral(": ") + value.toString());
    // Each pair reads "name: value"; the pairs are joined by commas inside braces.
    return u'{' + query.join(QStringLiteral(", ")) + u'}';
}

} // namespace kelvora
