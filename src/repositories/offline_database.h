#pragma once

#include <stdexcept>

#include <QVariant>

#include "core/database/app_database.h"
#include "models/requests/find_all_request.h"
#include "models/responses/find_all_response.h"

namespace kelvora {

// Runs a synchronous body as one job on the database's worker.
template <class F> auto onAppDatabase(AppDatabase &db, F body)
{
    return db.run([&db, body = std::move(body)](SqliteConnection &) mutable { return body(db); });
}

// A filter of a local list: absent or null gives nothing; a value of another
// kind than the list expects is refused before any query.
std::optional<QString> textFilter(const FindAllRequest &request, const QString &name);
std::optional<qint64> integerFilter(const FindAllRequest &request, const QString &name);
bool boolFilter(const FindAllRequest &request, const QString &name);

// The answer of a local list page: total is the number of items in it.
template <class T> FindAllResponse<T> localPage(QList<T> items, int page)
{
    FindAllResponse<T> response;
    response.pagination.total = items.size();
    response.pagination.limit = 10;
    response.pagination.offset = page;
    response.pagination.isLastPage = page == -1 || items.size() < 10;
    response.data = std::move(items);
    return response;
}

} // namespace kelvora
