/*
 * Tests how FindAllRequest turns offset, limit and filters into ordered query parameters, and how
 * FindAllResponse<T> reads a page of items plus pagination from JSON and rejects malformed pages.
 * Each response test parses a literal with parse and reads it through
 * FindAllResponse<MemoryTypeApiDTO>::fromJson; failures arrive as JsonRecordError, whose path
 * names each record and key from the outside in.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QTimeZone>

#include "models/api/dto/memory_type_api_dto.h"
#include "models/requests/find_all_request.h"
#include "models/responses/find_all_response.h"

namespace kelvora {
namespace {

// Invalid JSON gives Qt a null document whose object() is empty, so a typo in a literal shows up
// as a missing-key error rather than a parse failure.
QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

TEST(FindAllRequestTest, QueryParametersKeepOrderTypeAndDropNulls)
{
    const QDateTime ts(QDate(2024, 5, 1), QTime(8, 0), QTimeZone::utc());
    // offset always comes first, limit next when it is set, then the filters in the order given;
    // null QVariants are dropped and an empty string is kept. A filter named limit or offset takes
    // that fixed slot: in the fifth case the filter order search, limit, offset yields offset 1,
    // limit 5 (overriding 10), search a, and the null offset filter leaves offset at 1.
    const struct {
        FindAllRequest request;
        QueryParameters expected;
    } cases[] = {
        {{0, std::nullopt, {}}, {{"offset", 0}}},
        {{2, 2000, {{"ts", QVariant()}}}, {{"offset", 2}, {"limit", 2000}}},
        {{0, std::nullopt, {{"search", QStringLiteral("")}}}, {{"offset", 0}, {"search", QStringLiteral("")}}},
        {{1, 10, {{"ts", ts}, {"remoteCodeSearch", true}, {"userId", 4}}},
         {{"offset", 1}, {"limit", 10}, {"ts", ts}, {"remoteCodeSearch", true}, {"userId", 4}}},
        {{1, 10, {{"search", QStringLiteral("a")}, {"limit", 5}, {"offset", QVariant()}}},
         {{"offset", 1}, {"limit", 5}, {"search", QStringLiteral("a")}}},
        {{1, std::nullopt, {{"limit", 5}}}, {{"offset", 1}, {"limit", 5}}},
    };
    for (const auto &c : cases) {
        const QueryParameters actual = c.request.toJson();
        EXPECT_EQ(actual, c.expected);
    }
    // The date-time stays a date-time for the query writer to format.
    EXPECT_EQ(cases[3].request.toJson().at(2).second.typeId(), QMetaType::QDateTime);
    // filter returns a null QVariant both for a filter set to null and for one that was never
    // given.
    EXPECT_EQ(cases[3].request.filter(QStringLiteral("userId")), QVariant(4));
    EXPECT_TRUE(cases[1].request.filter(QStringLiteral("ts")).isNull());
    EXPECT_TRUE(cases[1].request.filter(QStringLiteral("missing")).isNull());
}

// The second item's id 2.7 and the total 12.0 are doubles; the test expects them to be read as the
// integers 2 and 12.
const char *const kPage = R"({"data": [
    {"id": 1, "documentId": "a", "size": 30, "type": "M30", "createdAt": "2024-05-01T08:00:00.000Z", "updatedAt": "2024-05-01T08:00:00.000Z"},
    {"id": 2.7, "documentId": "b", "size": 60, "type": "M60", "createdAt": "2024-05-01T08:00:00.000Z", "updatedAt": "2024-05-02T08:00:00.000Z"}
  ], "pagination": {"total": 12.0, "limit": 2000, "offset": 0, "isLastPage": false}})";

TEST(FindAllResponseTest, ReadsItemsInOrderWithPagination)
{
    const auto page = FindAllResponse<MemoryTypeApiDTO>::fromJson(parse(kPage));
    ASSERT_EQ(page.data.size(), 2);
    EXPECT_EQ(page.data[0].documentId(), QStringLiteral("a"));
    EXPECT_EQ(page.data[1].id(), 2);
    EXPECT_EQ(page.pagination, (Pagination{12, 2000, 0, false}));
    // Equality covers pagination as well as data: changing only the offset makes the pages
    // unequal.
    EXPECT_EQ(page, FindAllResponse<MemoryTypeApiDTO>::fromJson(parse(kPage)));

    QJsonObject other = parse(kPage);
    QJsonObject pagination = other["pagination"].toObject();
    pagination["offset"] = 1;
    other["pagination"] = pagination;
    EXPECT_NE(page, FindAllResponse<MemoryTypeApiDTO>::fromJson(other));

    const auto empty = FindAllResponse<MemoryTypeApiDTO>::fromJson(
        parse(R"({"data": [], "pagination": {"total": 0, "limit": 2000, "offset": 0, "isLastPage": true}})"));
    EXPECT_TRUE(empty.data.isEmpty());
    EXPECT_TRUE(empty.pagination.isLastPage);
    // Pagination survives a round trip through toJson and fromJson.
    EXPECT_EQ(Pagination::fromJson(empty.pagination.toJson()), empty.pagination);
}

TEST(FindAllResponseTest, MalformedPagesFailWholeNamingTheKey)
{
    // Reading stops at the first bad key; the path joins a record and its key with a dot and
    // nested records with " > ". Wrong types are not coerced: isLastPage 1 and total "0" both
    // fail, and an item missing documentId fails inside data[0].
    const struct {
        const char *json;
        const char *path;
    } cases[] = {
        {R"({"pagination": {"total": 0, "limit": 1, "offset": 0, "isLastPage": true}})", "FindAllResponse.data"},
        {R"({"data": {}, "pagination": {"total": 0, "limit": 1, "offset": 0, "isLastPage": true}})",
         "FindAllResponse.data"},
        {R"({"data": [3], "pagination": {"total": 0, "limit": 1, "offset": 0, "isLastPage": true}})",
         "FindAllResponse.data[0]"},
        {R"({"data": []})", "FindAllResponse.pagination"},
        {R"({"data": [], "pagination": []})", "FindAllResponse.pagination"},
        {R"({"data": [], "pagination": {"total": 0, "limit": 1, "offset": 0, "isLastPage": 1}})",
         "FindAllResponse.pagination > Pagination.isLastPage"},
        {R"({"data": [], "pagination": {"total": "0", "limit": 1, "offset": 0, "isLastPage": true}})",
         "FindAllResponse.pagination > Pagination.total"},
        {R"({"data": [], "pagination": {"total": 0, "offset": 0, "isLastPage": true}})",
         "FindAllResponse.pagination > Pagination.limit"},
        {R"({"data": [{"id": 1}], "pagination": {"total": 0, "limit": 1, "offset": 0, "isLastPage": true}})",
         "FindAllResponse.data[0] > MemoryTypeApiDTO.documentId"},
    };
    for (const auto &c : cases) {
        try {
            FindAllResponse<MemoryTypeApiDTO>::fromJson(parse(c.json));
            ADD_FAILURE() << c.json;
        } catch (const JsonRecordError &error) {
            EXPECT_EQ(error.path(), QString::fromLatin1(c.path)) << c.json;
        }
    }
}

} // namespace
} // namespace kelvora
