#pragma once

#include <httplib.h>

#include <functional>
#include <map>
#include <memory>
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
    std::string target; // as on the request line: absolute when it came through as a proxy's request
    httplib::Headers headers;
    int remotePort = 0; // one per connection

    // The first value of a query parameter, "" if there is none.
    std::string Param(const std::string& name) const;
    std::string Header(const std::string& name) const;
};

// A throw-away certificate authority and a server certificate it signed for 127.0.0.1, PEM files.
struct CTestCertificates
{
    std::string caFile;
    std::string certFile;
    std::string keyFile;
};

// Made with the openssl command in folder, the files' names starting with name.
CTestCertificates MakeTestCertificates(const std::string& folder, const std::string& name);
// Runs a program with its arguments (no shell); true when it ran and ended with 0.
bool RunProgram(const std::vector<std::string>& argv);

// An HTTP server of one test's own on 127.0.0.1 (port 0, no Nagle delay), running from construction to
// destruction. It answers GET with the page given for the exact path, or hands the request to a handler,
// otherwise "404 Not Found"; and it remembers every request. Pages and handlers may be added while it runs.
class CPageServer
{
public:
    using CHandler = std::function<void(const httplib::Request&, httplib::Response&)>;

    CPageServer();
    // HTTPS with the given server certificate.
    explicit CPageServer(const CTestCertificates& tls);
    ~CPageServer();
    CPageServer(const CPageServer&) = delete;
    CPageServer& operator=(const CPageServer&) = delete;

    // "127.0.0.1:PORT", as the program's settings name a host.
    std::string Host() const;
    // "http://127.0.0.1:PORT" or "https://127.0.0.1:PORT".
    std::string Origin() const;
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
    void Start();
    void Answer(const httplib::Request& request, httplib::Response& response);

    std::unique_ptr<httplib::Server> m_server;
    bool m_tls = false;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::map<std::string, std::string> m_pages;
    std::map<std::string, CHandler> m_handlers;
    CHandler m_others;
    std::vector<CPageRequest> m_requests;
};
