#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QVariant>

namespace kelvora {

// Query entries in the order they are written. Numbers are written as decimal
// text, texts as encoded query components, date-times in the server's "ts" form.
using QueryParameters = QList<std::pair<QString, QVariant>>;

// How the answer body is read: decoded from JSON, kept as raw bytes, or
// streamed into a file.
enum class ResponseType { json, bytes, file };

// Receives (bytes so far, total bytes or -1 when unknown) while a body arrives.
using ProgressCallback = std::function<void(qint64, qint64)>;

// Everything needed to send a call, and to send it again: hooks receive it with
// the error and may repeat it through the client.
struct ApiRequest {
    QByteArray method = "GET";
    QString path;
    QueryParameters query;
    std::optional<QJsonValue> body;
    // Replace the client's default headers for this call only.
    QHash<QByteArray, QByteArray> headers;
    ResponseType responseType = ResponseType::json;
    // Only for ResponseType::file: where the body is written.
    QString savePath;
    ProgressCallback onReceiveProgress;
    // Unset: the client's own value.
    std::optional<std::chrono::milliseconds> connectTimeout;
    std::optional<std::chrono::milliseconds> sendTimeout;
    std::optional<std::chrono::milliseconds> receiveTimeout;
    // Set by a hook that sends the call once more, so that no hook repeats it again.
    bool isRepeat = false;
};

// A completed call with a status in 200..299.
struct ApiResponse {
    int statusCode = 0;
    // The decoded body for ResponseType::json (null for an empty body).
    QJsonValue data;
    // The raw body (empty for ResponseType::file).
    QByteArray body;
    QHash<QByteArray, QByteArray> headers; // names in lower case
};

} // namespace kelvora
