#include "PageServer.h"

#include <chrono>
#include <stdexcept>

std::string CPageRequest::Param(const std::string& name) const
{
    auto it = params.find(name);
    return it == params.end() ? std::string() : it->second;
}

CPageServer::CPageServer()
{
    m_server.set_tcp_nodelay(true);
    m_server.Get(".*",
                 [this](const httplib::Request& request, httplib::Response& response) { Answer(request, response); });
    m_port = m_server.bind_to_any_port("127.0.0.1");
    if (m_port <= 0) {
        throw std::runtime_error("cannot bind a port on 127.0.0.1");
    }
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
    while (!m_server.is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

CPageServer::~CPageServer()
{
    m_server.stop();
    m_thread.join();
}

std::string CPageServer::Host() const
{
    return "127.0.0.1:" + std::to_string(m_port);
}

std::string CPageServer::ClosedHost()
{
    return CPageServer().Host();
}

void CPageServer::Serve(const std::string& path, const std::string& body)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pages[path] = body;
}

std::optional<std::string> CPageServer::Page(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_pages.find(path);
    if (it == m_pages.end()) {
        return std::nullopt;
    }
    return it->second;
}

void CPageServer::Handle(const std::string& path, CHandler handler)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_handlers[path] = std::move(handler);
}

void CPageServer::HandleOthers(CHandler handler)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_others = std::move(handler);
}

std::vector<CPageRequest> CPageServer::Requests()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

std::vector<std::string> CPageServer::Paths()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> paths;
    for (const CPageRequest& request : m_requests) {
        paths.push_back(request.path);
    }
    return paths;
}

std::string CPageServer::LastUserAgent()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests.empty() ? std::string() : m_requests.back().userAgent;
}

void CPageServer::Answer(const httplib::Request& request, httplib::Response& response)
{
    CHandler handler;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back({request.path, request.params, request.get_header_value("User-Agent")});
        auto own = m_handlers.find(request.path);
        if (own != m_handlers.end()) {
            handler = own->second;
        } else {
            auto page = m_pages.find(request.path);
            if (page != m_pages.end()) {
                response.set_content(page->second, "text/html");
                return;
            }
            handler = m_others;
        }
    }
    if (handler) {
        handler(request, response);
        return;
    }
    response.status = 404;
    response.set_content("<html>Not Found</html>", "text/html");
}
