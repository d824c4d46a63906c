#pragma once

#include <httplib.h>

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// One request as the server received it.
struct CPageRequest
{
    std::string path;
    httplib::Params params; // the query, decoded
    std::string userAgent;

    // The first value of a query parameter, "" if there is none.
    std::string Param(const std::string& name) const;
};

// An HTTP server of one test's own on 127.0.0.1 (port 0, no Nagle delay), running from construction to
// destruction. It answers GET with the page given for the exact path, or hands the request to a handler,
// otherwise "404 Not Found"; and it remembers every request. Pages and handlers may be added while it runs.
class CPageServer
{
public:
    using CHandler = std::function<void(const httplib::Request&, httplib::Response&)>;

    CPageServer();
    ~CPageServer();
    CPageServer(const CPageServer&) = delete;
    CPageServer& operator=(const CPageServer&) = delete;

    // "127.0.0.1:PORT", as the program's settings name a host.
    std::string Host() const;
    // A host on a port where nothing listens any more.
    static std::string ClosedHost();

    void Serve(const std::string& path, const std::string& body);
    // The page given for path; a handler may serve pages kept under other keys than a path.
    std::optional<std::string> Page(const std::string& path);
    // Handlers run without the server's lock, so they may wait for the test; a path's own handler comes
    // before its page, the others' handler before the 404.
    void Handle(const std::string& path, CHandler handler);
    void HandleOthers(CHandler handler);

    std::vector<CPageRequest> Requests();
    std::vector<std::string> Paths();
    std::string LastUserAgent();

private:
    void Answer(const httplib::Request& request, httplib::Response& response);

    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::map<std::string, std::string> m_pages;
    std::map<std::string, CHandler> m_handlers;
    CHandler m_others;
    std::vector<CPageRequest> m_requests;
};
