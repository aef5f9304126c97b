/*
 * Delivers byte lists from a ByteStream to its listeners through Qt signals: add emits
 * valueReceived until close marks the stream closed and emits closed once. Each
 * ByteStreamSubscription connects its callbacks through its own context object, so cancel, or
 * destroying the subscription, cuts both connections at once.
 */
#include "core/utils/byte_stream.h"

namespace kelvora {

void ByteStream::add(const QByteArray &value)
{
    if (!m_closed)
        emit valueReceived(value);
}

void ByteStream::close()
{
    if (m_closed)
        return;
    m_closed = true;
    emit closed();
}

ByteStreamSubscription::ByteStreamSubscription(ByteStreamPtr stream, OnValue onValue, OnDone onDone)
    : m_stream(std::move(stream)), m_context(std::make_unique<QObject>())
{
    // A closed stream never emits closed again, so onDone runs here at once and no connection is
    // made.
    if (m_stream->isClosed()) {
        m_cancelled = true;
        if (onDone)
            onDone();
        return;
    }
    QObject::connect(m_stream.get(), &ByteStream::valueReceived, m_context.get(),
                     [onValue = std::move(onValue)](const QByteArray &value) {
                         if (onValue)
                             onValue(value);
                     });
    QObject::connect(m_stream.get(), &ByteStream::closed, m_context.get(), [this, onDone = std::move(onDone)] {
        m_cancelled = true;
        if (onDone)
            onDone();
    });
}

ByteStreamSubscription::~ByteStreamSubscription() = default;

void ByteStreamSubscription::cancel()
{
    m_cancelled = true;
    // Disconnecting is safe even while the stream is emitting.
    QObject::disconnect(m_stream.get(), nullptr, m_context.get(), nullptr);
}

} // namespace kelvora
