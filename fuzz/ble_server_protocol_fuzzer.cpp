// Feeds the BLE server protocol's line reader with what a server process may
// write, in pieces of any size: it hands out exactly the complete, non-blank
// lines within the cap, in order, reports each longer one by its length, and
// never keeps more than the cap. Byte lists round-trip, and a list read from
// any JSON is written back as the same value.

#include <cstdint>
#include <cstdlib>
#include <stdexcept>

#include <QJsonArray>
#include <QJsonDocument>
#include <QList>

#include "core/platform/ble_server_protocol.h"

using namespace kelvora;
namespace protocol = BleServerProtocol;

namespace {

struct Expected {
    QList<QByteArray> lines;
    QList<qsizetype> dropped;
};

// The same input split at once, as the reader must see it whatever the pieces.
Expected splitWhole(const QByteArray &input, qsizetype cap)
{
    Expected expected;
    qsizetype start = 0;
    for (qsizetype newline = input.indexOf('\n'); newline >= 0; newline = input.indexOf('\n', start)) {
        const QByteArray line = input.sliced(start, newline - start);
        if (line.size() > cap)
            expected.dropped.append(line.size());
        else if (!line.trimmed().isEmpty())
            expected.lines.append(line);
        start = newline + 1;
    }
    return expected;
}

void checkLines(const uint8_t *data, size_t size)
{
    const qsizetype cap = 1 + data[0] % 32;
    const QByteArray input(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    protocol::LineReader reader(cap);
    Expected seen;
    // Pieces of 1 to 16 bytes, their lengths taken from the input itself.
    qsizetype at = 0;
    for (qsizetype i = 0; at < input.size(); ++i) {
        const qsizetype piece = std::min<qsizetype>(1 + quint8(input[i % input.size()]) % 16, input.size() - at);
        reader.feed(
            QByteArrayView(input).sliced(at, piece),
            [&](const QByteArray &line) {
                if (line.size() > cap || line.contains('\n'))
                    std::abort();
                seen.lines.append(line);
            },
            [&](qsizetype length) { seen.dropped.append(length); });
        at += piece;
        if (reader.bufferedBytes() > cap)
            std::abort();
    }
    const Expected expected = splitWhole(input, cap);
    if (seen.lines != expected.lines || seen.dropped != expected.dropped)
        std::abort();
}

void checkBytes(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (protocol::bytesFromJson(protocol::bytesToJson(bytes)) != bytes)
        std::abort();

    // A message carrying the list: one line that reads back as the same message.
    const QJsonObject message{{QStringLiteral("event"), protocol::characteristicValue},
                              {QStringLiteral("value"), protocol::bytesToJson(bytes)}};
    QByteArray line;
    try {
        line = protocol::encodeLine(message);
    } catch (const BleServerException &) {
        if (QJsonDocument(message).toJson(QJsonDocument::Compact).size() <= protocol::maxLineBytes)
            std::abort();
        return;
    }
    if (!line.endsWith('\n') || line.size() > protocol::maxLineBytes + 1)
        std::abort();
    protocol::LineReader reader;
    int lines = 0;
    reader.feed(
        line,
        [&](const QByteArray &read) {
            ++lines;
            if (QJsonDocument::fromJson(read).object() != message)
                std::abort();
        },
        [](qsizetype) { std::abort(); });
    if (lines != 1)
        std::abort();

    // Any JSON value: a byte list or a refusal, and an accepted one writes back as it came.
    const QJsonDocument document = QJsonDocument::fromJson('[' + bytes + ']');
    if (!document.isArray() || document.array().size() != 1)
        return;
    const QJsonValue value = document.array().first();
    try {
        const QByteArray read = protocol::bytesFromJson(value);
        if (protocol::bytesToJson(read) != value)
            std::abort();
    } catch (const std::invalid_argument &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    if (data[0] & 1)
        checkLines(data + 1, size - 1);
    else
        checkBytes(data + 1, size - 1);
    return 0;
}
