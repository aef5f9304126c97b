/*
 * Holds the shared part of the online repositories: forwards of each HTTP verb to the ApiClient,
 * paths built from ids, reading the Date header, and strict checks of an answer's decoded data.
 * The forwards are not coroutines, so the client is called the moment they are. The readers throw
 * JsonRecordError naming the record, and for arrays the index that failed.
 */
#include "repositories/online_repository.h"

#include <QJsonArray>
#include <QUrl>

#include "core/exceptions/failures/cloud_data_failures.h"
#include "core/network/api_client.h"
#include "models/api/json_record_error.h"
#include "models/api/json_record_reader.h"

namespace kelvora {

QCoro::Task<ApiResponse> OnlineRepository::send(ApiRequest request) const
{
    return m_client->send(std::move(request));
}

QCoro::Task<ApiResponse> OnlineRepository::get(QString path, QueryParameters query) const
{
    return m_client->get(std::move(path), std::move(query));
}

QCoro::Task<ApiResponse> OnlineRepository::post(QString path, QJsonValue body) const
{
    return m_client->post(std::move(path), std::move(body));
}

QCoro::Task<ApiResponse> OnlineRepository::put(QString path, QJsonValue body) const
{
    return m_client->put(std::move(path), std::move(body));
}

QCoro::Task<ApiResponse> OnlineRepository::download(QString path, QueryParameters query, QString savePath,
                                                    ProgressCallback onProgress) const
{
    return m_client->download(std::move(path), std::move(query), std::move(savePath), std::move(onProgress));
}

QString OnlineRepository::pathOf(const QString &collection, const QString &segment)
{
    // Percent-encoding cannot hide a dot segment: "%2E%2E" still means "..".
    if (segment.isEmpty() || segment == u"." || segment == u"..")
        throw InvalidIdentifierFailure(QStringLiteral("Invalid id for %1: \"%2\"").arg(collection, segment));
    // Example: collection "/remotes" and id "a/b" give "/remotes/a%2Fb", so a slash in an id stays
    // inside one segment.
    return collection + u'/' + QString::fromLatin1(QUrl::toPercentEncoding(segment));
}

std::optional<QDateTime> OnlineRepository::answerDate(const ApiResponse &response)
{
    // HTTP dates: "Tue, 15 Dec 2026 19:48:33 GMT".
    const QByteArray header = response.headers.value("date");
    if (header.isEmpty())
        return std::nullopt;
    // Qt reads the zone of RFC 2822 as an offset only.
    QString text = QString::fromLatin1(header).trimmed();
    // Example: "...19:48:33 GMT" becomes "...19:48:33 +0000". chopped(3) removes only "GMT" and
    // keeps the space before it.
    if (text.endsWith(QLatin1String(" GMT")))
        text = text.chopped(3) + QStringLiteral("+0000");
    const QDateTime date = QDateTime::fromString(text, Qt::RFC2822Date);
    // An unreadable header gives nullopt rather than an error, so a bad Date never fails the call.
    if (!date.isValid())
        return std::nullopt;
    return date.toUTC();
}

QJsonObject OnlineRepository::objectOf(const ApiResponse &response, const QString &record)
{
    if (!response.data.isObject())
        throw JsonRecordError(record, QString(), JsonRecordReader::expected("an object as the answer", response.data));
    return response.data.toObject();
}

QList<QJsonObject> OnlineRepository::objectsOf(const ApiResponse &response, const QString &record)
{
    if (!response.data.isArray())
        throw JsonRecordError(record, QString(), JsonRecordReader::expected("an array as the answer", response.data));
    QList<QJsonObject> objects;
    const QJsonArray items = response.data.toArray();
    objects.reserve(items.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        // Example: for [{...}, 3] this throws with key "[1]". The first item that is not an object
        // stops the whole read, and nothing partial is returned.
        if (!items[i].isObject())
            throw JsonRecordError(record, QStringLiteral("[%1]").arg(i),
                                  JsonRecordReader::expected("an object", items[i]));
        objects.append(items[i].toObject());
    }
    return objects;
}

} // namespace kelvora
