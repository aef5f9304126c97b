/*
 * Writes and reads the hand-over message: an eight-byte header of magic and big-endian payload
 * length, then a compact JSON list of strings. encode gives nothing for more than maxArguments
 * arguments or a payload over maxMessageBytes. read reports incomplete until the whole message has
 * arrived, and refuses anything else whole, handing the payload to decode.
 */
#include "handover_message.h"

#include <cstring>

#include <QJsonArray>
#include <QJsonDocument>
#include <QString>
#include <QtEndian>

namespace kelvora::host::handover {

namespace {

constexpr char magic[4] = {'K', 'L', 'V', '1'};
static_assert(headerBytes == sizeof(magic) + sizeof(quint32));

// Strings only, within the bounds; anything else is refused whole.
std::optional<QList<QByteArray>> decode(const QByteArray &payload)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(payload, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    const QJsonArray list = document.array();
    if (list.size() > maxArguments)
        return std::nullopt;
    QList<QByteArray> arguments;
    for (const QJsonValue &value : list) {
        if (!value.isString())
            return std::nullopt;
        // Each string is kept as its UTF-8 bytes.
        arguments.append(value.toString().toUtf8());
    }
    return arguments;
}

} // namespace

std::optional<QByteArray> encode(const std::vector<std::string> &arguments)
{
    if (arguments.size() > static_cast<std::size_t>(maxArguments))
        return std::nullopt;
    QJsonArray list;
    for (const std::string &argument : arguments)
        list.append(QString::fromUtf8(argument.data(), static_cast<qsizetype>(argument.size())));
    const QByteArray payload = QJsonDocument(list).toJson(QJsonDocument::Compact);
    if (payload.size() > maxMessageBytes)
        return std::nullopt;
    QByteArray message(magic, sizeof(magic));
    quint32 length = qToBigEndian(static_cast<quint32>(payload.size()));
    message.append(reinterpret_cast<const char *>(&length), sizeof(length));
    return message + payload;
}

Received read(const QByteArray &bytes)
{
    // Below eight bytes nothing is judged yet, not even the magic, and the result stays
    // incomplete.
    if (bytes.size() < headerBytes)
        return {};
    quint32 length = 0;
    std::memcpy(&length, bytes.constData() + sizeof(magic), sizeof(length));
    length = qFromBigEndian(length);
    if (!bytes.startsWith(QByteArrayView(magic, sizeof(magic))) || length > maxMessageBytes)
        return {.status = Received::Status::refused};
    // Example: a length of 10 needs 18 bytes; 17 bytes are still incomplete, and 19 are refused
    // because a connection carries one message.
    if (bytes.size() < headerBytes + length)
        return {};
    if (bytes.size() > headerBytes + length)
        return {.status = Received::Status::refused};
    std::optional<QList<QByteArray>> arguments = decode(bytes.sliced(headerBytes));
    if (!arguments)
        return {.status = Received::Status::refused};
    return {.status = Received::Status::complete, .arguments = std::move(*arguments)};
}

} // namespace kelvora::host::handover
