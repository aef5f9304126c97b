/*
 * Reads and writes a page position as four keys. fromJson takes total, limit and offset as 64-bit
 * integers and isLastPage as a boolean, each through JsonRecordReader, and toJson writes the same
 * four keys back.
 */
#include "models/api/responses/pagination.h"

#include "models/api/json_record_reader.h"

using namespace Qt::Literals::StringLiterals;

namespace kelvora {

Pagination Pagination::fromJson(const QJsonObject &json)
{
    const JsonRecordReader reader(json, QStringLiteral("Pagination"));
    Pagination pagination;
    pagination.total = reader.int64("total"_L1);
    pagination.limit = reader.int64("limit"_L1);
    pagination.offset = reader.int64("offset"_L1);
    pagination.isLastPage = reader.boolean("isLastPage"_L1);
    return pagination;
}

QJsonObject Pagination::toJson() const
{
    return QJsonObject{{"total"_L1, total}, {"limit"_L1, limit}, {"offset"_L1, offset}, {"isLastPage"_L1, isLastPage}};
}

} // namespace kelvora
