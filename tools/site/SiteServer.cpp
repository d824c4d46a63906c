/*
 * Serves each accepted connection with its own keep-alive loop, so that a stop reaches idle
 * connections too. A worker enters its socket in m_open, waits in short slices for a request,
 * hands a buffered stream to process_request, and at the end takes the socket out and closes it.
 * StopAll works from another thread through m_stopping and m_open; m_mutex guards the set.
 */
#include "SiteServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A buffered stream over one accepted socket: the request parser reads headers a byte at a time.
class CSocketStream : public httplib::Stream
{
public:
    // Borrows the socket: the stream does not close it. Both time-outs are in milliseconds, as
    // poll takes them.
    CSocketStream(socket_t sock, int readTimeoutMs, int writeTimeoutMs)
        : m_sock(sock), m_readTimeoutMs(readTimeoutMs), m_writeTimeoutMs(writeTimeoutMs)
    {
    }

    // Buffered bytes have to be checked first, as poll knows nothing of data already taken from
    // the socket.
    bool is_readable() const override { return Buffered() || Poll(POLLIN, m_readTimeoutMs); }
    bool Buffered() const { return m_begin < m_end; }
    bool is_writable() const override { return Poll(POLLOUT, m_writeTimeoutMs); }

    // Refills when the buffer is empty and otherwise hands out what is left, which may be less
    // than size. With 300 bytes received, a read of 1 leaves 299, and a following read of 4096
    // returns those without touching the socket. Zero means the peer has closed, -1 a time-out or
    // an error.
    ssize_t read(char* ptr, size_t size) override
    {
        if (m_begin == m_end) {
            if (!Poll(POLLIN, m_readTimeoutMs))
                return -1;
            ssize_t got;
            do
                got = ::recv(m_sock, m_buffer, sizeof m_buffer, 0);
            while (got < 0 && errno == EINTR);
            if (got <= 0)
                return got;
            m_begin = 0;
            m_end = static_cast<size_t>(got);
        }
        const size_t n = std::min(size, m_end - m_begin);
        std::copy(m_buffer + m_begin, m_buffer + m_begin + n, ptr);
        m_begin += n;
        return static_cast<ssize_t>(n);
    }

    // May send less than size and returns the count sent. MSG_NOSIGNAL makes a write to a closed
    // connection fail with an error instead of raising SIGPIPE, which by default ends the process.
    ssize_t write(const char* ptr, size_t size) override
    {
        if (!Poll(POLLOUT, m_writeTimeoutMs))
            return -1;
        ssize_t sent;
        do
            sent = ::send(m_sock, ptr, size, MSG_NOSIGNAL);
        while (sent < 0 && errno == EINTR);
        return sent;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { Address(true, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { Address(false, ip, port); }
    socket_t socket() const override { return m_sock; }

private:
    // Also true on a hang-up or socket error, which the next recv or send then reports. A signal
    // restarts the wait with the full time-out.
    bool Poll(short events, int timeoutMs) const
    {
        pollfd entry{m_sock, events, 0};
        int ready;
        do
            ready = ::poll(&entry, 1, timeoutMs);
        while (ready < 0 && errno == EINTR);
        return ready > 0;
    }

    void Address(bool remote, std::string& ip, int& port) const
    {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        const int rc = remote ? ::getpeername(m_sock, reinterpret_cast<sockaddr*>(&address), &length)
                              : ::getsockname(m_sock, reinterpret_cast<sockaddr*>(&address), &length);
        // On failure ip and port keep the caller's values.
        if (rc != 0)
            return;
        char text[INET6_ADDRSTRLEN] = {};
        if (address.ss_family == AF_INET) {
            const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
            ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
            port = ntohs(v4->sin_port);
        } else if (address.ss_family == AF_INET6) {
            const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
            ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
            port = ntohs(v6->sin6_port);
        }
        ip = text;
    }

    socket_t m_sock;
    int m_readTimeoutMs;
    int m_writeTimeoutMs;
    char m_buffer[4096];
    // Unread bytes run from m_begin up to, not including, m_end; equal means empty.
    size_t m_begin = 0;
    size_t m_end = 0;
};

} // namespace

void CSiteServer::StopAll()
{
    // Set before the lock is taken: a worker that registers later sees the flag and closes its
    // socket, and one that registered earlier is found in m_open below.
    m_stopping = true;
    stop();
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only shut down here: the worker that owns a socket closes it, so no descriptor is reused under us.
    for (socket_t sock : m_open)
        ::shutdown(sock, SHUT_RDWR);
}

bool CSiteServer::WaitForRequest(socket_t sock) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(keep_alive_timeout_sec_);
    while (!m_stopping && std::chrono::steady_clock::now() < deadline) {
        // Slices of 100 ms let the loop notice m_stopping soon, whatever the keep-alive time-out.
        pollfd entry{sock, POLLIN, 0};
        const int ready = ::poll(&entry, 1, 100);
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
    return false;
}

bool CSiteServer::process_and_close_socket(socket_t sock)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopping) {
            ::close(sock);
            return false;
        }
        m_open.insert(sock);
    }
    int on = 1;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);

    // Seconds and microseconds into milliseconds: 5 s and 250000 us give 5250.
    const int readMs = static_cast<int>(read_timeout_sec_ * 1000 + read_timeout_usec_ / 1000);
    const int writeMs = static_cast<int>(write_timeout_sec_ * 1000 + write_timeout_usec_ / 1000);
    // Lives across the loop, so bytes of a next request that were read ahead are kept.
    CSocketStream stream(sock, readMs, writeMs);
    bool ok = true;
    for (size_t left = keep_alive_max_count_; left > 0 && !m_stopping; --left) {
        // A request may already sit in the stream's buffer (pipelining); otherwise wait for one.
        if (!stream.Buffered() && !WaitForRequest(sock))
            break;
        bool closed = false;
        // The second argument asks for the connection to be closed after this answer: on the last
        // allowed request or when stopping.
        ok = process_request(stream, left == 1 || m_stopping, closed, [&](httplib::Request& request) {
            stream.get_remote_ip_and_port(request.remote_addr, request.remote_port);
            stream.get_local_ip_and_port(request.local_addr, request.local_port);
        });
        if (!ok || closed)
            break;
    }

    {
        // Taken out before the close: afterwards the system may give the same number to a new
        // connection, which StopAll or this erase would then hit.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open.erase(sock);
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
}
