/*
 * Opens a loopback TCP listener on a port the kernel picks and never accepts on it. It then fills
 * the listener's pending-connection queue with non-blocking connects until one of them stalls. The
 * listener and every filler socket stay open until destruction, so the queue stays full for the
 * object's lifetime. Construction throws if the listener cannot be set up, or if 32 attempts never
 * stall.
 */
#include "support/unanswered_port.h"

#include <stdexcept>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kelvora::test {

namespace {
sockaddr_in loopback(quint16 port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}
} // namespace

UnansweredPort::UnansweredPort()
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // Port 0 lets the kernel choose a free port, and getsockname writes the chosen one back into
    // address.
    sockaddr_in address = loopback(0);
    socklen_t size = sizeof(address);
    // A backlog of 0 keeps the queue as short as the kernel allows, so few fillers are needed.
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), size) != 0 ||
        ::listen(m_listener, 0) != 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &size) != 0)
        throw std::runtime_error("cannot open a listening socket");
    m_port = ntohs(address.sin_port);

    // Connect until one connection no longer completes: the kernel then drops
    // every new connection request for this port, and nobody ever accepts.
    for (int attempt = 0; attempt < 32; ++attempt) {
        const int filler = ::socket(AF_INET, SOCK_STREAM, 0);
        ::fcntl(filler, F_SETFL, O_NONBLOCK);
        // Each filler stays open so that it keeps occupying a slot in the queue.
        m_fillers.push_back(filler);
        sockaddr_in target = loopback(m_port);
        // On loopback a connect can finish at once; that socket is already queued, so the loop
        // moves on.
        if (::connect(filler, reinterpret_cast<sockaddr *>(&target), sizeof(target)) == 0)
            continue;
        pollfd waiting{filler, POLLOUT, 0};
        // A result of 0 means the socket did not become writable within 100 ms. A connected or
        // failed socket returns 1 and leads to another attempt.
        if (::poll(&waiting, 1, 100) == 0)
            return; // this one hangs: the queue is full
    }
    throw std::runtime_error("the listening queue never filled up");
}

UnansweredPort::~UnansweredPort()
{
    for (const int filler : m_fillers)
        ::close(filler);
    if (m_listener >= 0)
        ::close(m_listener);
}

} // namespace kelvora::test
