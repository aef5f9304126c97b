/*
 * Converts between byte arrays and the protocol's JSON number lists, splits incoming data into
 * capped lines, and encodes outgoing messages as single lines. LineReader keeps the unfinished
 * line and a dropping flag across feed calls. A caller can therefore hand it each read as it
 * arrives and gets complete lines or drop reports back through the two callbacks.
 */
#include "core/platform/ble_server_protocol.h"

#include <utility>

#include <QJsonArray>
#include <QJsonDocument>

namespace kelvora {

namespace BleServerProtocol {
QJsonValue bytesToJson(const QByteArray &bytes)
{
    QJsonArray array;
    // Cast through quint8 first, so a byte such as 0xFF becomes 255 rather than the -1 a signed
    // char would give.
    for (const char byte : bytes)
        array.append(static_cast<int>(static_cast<quint8>(byte)));
    return array;
}

QByteArray bytesFromJson(const QJsonValue &value)
{
    if (!value.isArray())
        throw std::invalid_argument("byte list expected");
    QByteArray bytes;
    const QJsonArray array = value.toArray();
    bytes.reserve(array.size());
    for (const QJsonValue &item : array) {
        // The -1 default makes a non-number fail the range test as well; 3.5 fails the integer
        // test and 256 the upper bound.
        const double number = item.toDouble(-1);
        if (!item.isDouble() || number < 0 || number > 255 || number != static_cast<int>(number))
            throw std::invalid_argument("byte value expected");
        bytes.append(static_cast<char>(static_cast<int>(number)));
    }
    return bytes;
}

void LineReader::feed(QByteArrayView data, const LineHandler &onLine, const DropHandler &onDropped)
{
    qsizetype pos = 0;
    while (pos < data.size()) {
        const qsizetype newline = data.indexOf('\n', pos);
        const qsizetype end = newline < 0 ? data.size() : newline;
        if (m_dropping) {
            m_droppedBytes += end - pos;
        } else if (m_partial.size() + (end - pos) > m_maxLine) {
            m_dropping = true;
            m_droppedBytes = m_partial.size() + (end - pos);
            m_partial = QByteArray(); // its memory goes too
        } else {
            m_partial.append(data.sliced(pos, end - pos));
        }
        if (newline < 0)
            return;
        pos = newline + 1;
        // A dropped line is reported once, at its newline, and none of its content is passed on.
        if (m_dropping) {
            m_dropping = false;
            onDropped(std::exchange(m_droppedBytes, 0));
            continue;
        }
        // exchange leaves the buffer empty for the next line; a line of only whitespace is
        // discarded here.
        const QByteArray line = std::exchange(m_partial, QByteArray());
        if (!line.trimmed().isEmpty())
            onLine(line);
    }
}

QByteArray encodeLine(const QJsonObject &message)
{
    QByteArray line = QJsonDocument(message).toJson(QJsonDocument::Compact);
    // The limit excludes the newline appended below.
    if (line.size() > maxLineBytes)
        throw BleServerException(QStringLiteral("A message of %1 bytes is over the line limit of %2 bytes")
                                     .arg(line.size())
                                     .arg(maxLineBytes));
    line.append('\n');
    return line;
}
} // namespace BleServerProtocol

} // namespace kelvora
