#pragma once

#include <functional>
#include <stdexcept>

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace kelvora {

// A request the server failed, refused, or could not answer; its text says why.
class BleServerException : public std::runtime_error {
public:
    explicit BleServerException(const QString &text) : std::runtime_error(text.toStdString()) {}
};

// The BLE server protocol: one JSON object per line, UTF-8, over the server
// process's standard input (requests) and standard output (replies, events).
//
//   request  {"id": 7, "method": "read", "params": {"address": "..", "serviceId": "..", "characteristicId": ".."}}
//   reply    {"id": 7, "result": [1, 2, 3]}         or  {"id": 7, "error": "Device not found"}
//   event    {"event": "ready"}                      once, after the server follows the adapter
//            {"event": "adapterState", "state": "on" | "off"}
//            {"event": "scanResult", "address": "..", "name": ".."}   one per advertisement reported
//            {"event": "scanError", "message": ".."}
//            {"event": "characteristicValue", "address": "..", "serviceId": "..", "characteristicId": "..",
//             "value": [..]}
//
// Methods: startScan, stopScan, connect, disconnect, discoverServices (each
// {"address"} apart from the scan), read, write ({"value": [..],
// "withResponse": bool}), subscribe, unsubscribe. Byte lists are arrays of
// numbers 0-255. Requests run concurrently; replies come in any order. A
// server may offer more methods of its own. The server ends when its input
// closes. A line is at most maxLineBytes long, newline excluded; either side
// drops a longer one.
namespace BleServerProtocol {
// Thirty times the longest message the boards lead to.
inline constexpr qsizetype maxLineBytes = 64 * 1024;
inline const QString ready = QStringLiteral("ready");
inline const QString adapterState = QStringLiteral("adapterState");
inline const QString scanResult = QStringLiteral("scanResult");
inline const QString scanError = QStringLiteral("scanError");
inline const QString characteristicValue = QStringLiteral("characteristicValue");

QJsonValue bytesToJson(const QByteArray &bytes);
// Throws std::invalid_argument for anything but an array of byte values.
QByteArray bytesFromJson(const QJsonValue &value);

// Splits what a peer sends into lines. Each read is scanned once, from where
// the last one stopped; a line longer than the cap is not kept but skipped up
// to its end and reported by its length.
class LineReader final {
public:
    using LineHandler = std::function<void(const QByteArray &)>;
    using DropHandler = std::function<void(qsizetype length)>;

    explicit LineReader(qsizetype maxLine = maxLineBytes) : m_maxLine(maxLine) {}

    // Hands each complete, non-blank line to onLine, in order.
    void feed(QByteArrayView data, const LineHandler &onLine, const DropHandler &onDropped);
    // The unfinished line kept for the next read.
    qsizetype bufferedBytes() const { return m_partial.size(); }

private:
    qsizetype m_maxLine;
    QByteArray m_partial;
    bool m_dropping = false;
    qsizetype m_droppedBytes = 0;
};

// A message as one line; throws BleServerException when it is over the cap.
QByteArray encodeLine(const QJsonObject &message);
} // namespace BleServerProtocol

} // namespace kelvora
