#pragma once

#include <httplib.h>

#include <atomic>
#include <mutex>
#include <set>

// httplib::Server whose Stop also ends idle keep-alive connections. The stock server keeps a worker on an
// idle connection until its keep-alive time-out, so stopping it while a client (the program's page
// session, a test's client) still holds a connection took that long.
class CSiteServer : public httplib::Server
{
public:
    // Stops accepting, then shuts the open connections down so that their workers end at once.
    void StopAll();

private:
    bool process_and_close_socket(socket_t sock) override;
    bool WaitForRequest(socket_t sock) const;

    std::atomic<bool> m_stopping{false};
    std::mutex m_mutex;
    std::set<socket_t> m_open;
};
