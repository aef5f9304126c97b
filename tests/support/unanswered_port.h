#pragma once

#include <vector>

#include <QString>

namespace kelvora::test {

// A listening port on 127.0.0.1 whose queue of pending connections is full,
// so a new connection is never set up: it waits until the caller gives up.
class UnansweredPort final {
public:
    UnansweredPort();
    ~UnansweredPort();
    UnansweredPort(const UnansweredPort &) = delete;
    UnansweredPort &operator=(const UnansweredPort &) = delete;

    quint16 port() const { return m_port; }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

private:
    int m_listener = -1;
    quint16 m_port = 0;
    std::vector<int> m_fillers;
};

} // namespace kelvora::test
