#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QList>

namespace kelvora::host {

// One start's arguments on their way to the running instance: a header (four
// bytes of magic and the payload's length, big-endian) and a JSON list of
// strings. Whatever arrives is untrusted, and bounded.
namespace handover {

inline constexpr qsizetype maxMessageBytes = 16 * 1024; // of the payload
inline constexpr int maxArguments = 64;
inline constexpr qsizetype headerBytes = 8;

// The message; none when the arguments exceed the bounds, since the running
// instance would refuse it whole.
std::optional<QByteArray> encode(const std::vector<std::string> &arguments);

// What the bytes a peer has sent so far hold. A message is refused whole: a
// wrong header, a payload over the bound, bytes after it (one message per
// connection), or anything but a list of at most maxArguments strings.
struct Received {
    enum class Status { incomplete, refused, complete };
    Status status = Status::incomplete;
    QList<QByteArray> arguments; // complete only
};
Received read(const QByteArray &bytes);

} // namespace handover

} // namespace kelvora::host
