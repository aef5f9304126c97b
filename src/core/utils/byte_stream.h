#pragma once

#include <functional>
#include <memory>

#include <QByteArray>
#include <QObject>

namespace kelvora {

// A stream of byte lists (the notifications of one characteristic). It ends
// once, after which nothing more is delivered.
class ByteStream final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ByteStream)
public:
    explicit ByteStream(QObject *parent = nullptr) : QObject(parent) {}

    bool isClosed() const { return m_closed; }
    void add(const QByteArray &value);
    void close();

signals:
    void valueReceived(const QByteArray &value);
    void closed();

private:
    bool m_closed = false;
};

using ByteStreamPtr = std::shared_ptr<ByteStream>;

// One listener of a ByteStream; cancelling stops delivery to it at once.
class ByteStreamSubscription final {
public:
    using OnValue = std::function<void(const QByteArray &)>;
    using OnDone = std::function<void()>;

    ByteStreamSubscription(ByteStreamPtr stream, OnValue onValue, OnDone onDone = {});
    ~ByteStreamSubscription();
    ByteStreamSubscription(const ByteStreamSubscription &) = delete;
    ByteStreamSubscription &operator=(const ByteStreamSubscription &) = delete;

    void cancel();
    bool isCancelled() const { return m_cancelled; }
    const ByteStreamPtr &stream() const { return m_stream; }

private:
    ByteStreamPtr m_stream;
    std::unique_ptr<QObject> m_context;
    bool m_cancelled = false;
};

using ByteStreamSubscriptionPtr = std::shared_ptr<ByteStreamSubscription>;

} // namespace kelvora
