/*
 * Runs a small HTTP or HTTPS server on its own thread for a test, and makes the certificates the
 * HTTPS form needs by calling openssl. Start binds a port, launches the thread and returns once
 * the server is listening. The server's threads then enter Answer, while the test's thread adds
 * pages and handlers and reads the recorded requests; m_mutex guards all that they share. The
 * destructor stops the server before joining its thread.
 */
#include "PageServer.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <stdexcept>

extern char** environ;

std::string CPageRequest::Param(const std::string& name) const
{
    auto it = params.find(name);
    return it == params.end() ? std::string() : it->second;
}

std::string CPageRequest::Header(const std::string& name) const
{
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

bool RunProgram(const std::vector<std::string>& argv)
{
    // These pointers borrow from argv, which outlives the call. The list must name at least the
    // program, since args[0] is what gets looked up in PATH.
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    // Its chatter would only bury the test's own output.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &quiet, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    // posix_spawnp returns the error number itself. Where a failed start shows up only as the
    // child's exit code, the last check below catches it.
    if (spawned != 0) {
        return false;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) {
        return false;
    }
    // A program ended by a signal counts as failed too.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

CTestCertificates MakeTestCertificates(const std::string& folder, const std::string& name)
{
    const std::string base = folder + "/" + name;
    // With folder "/tmp/t" and name "a" the authority's certificate is "/tmp/t/a-ca.pem";
    // different names can therefore share a folder.
    CTestCertificates files{base + "-ca.pem", base + "-server.pem", base + "-server.key"};
    const std::string caKey = base + "-ca.key";
    const std::string request = base + "-server.csr";
    const std::string extensions = base + "-server.ext";
    // The unnamed stream closes at the end of this statement, so the text is on file before
    // openssl reads it. Clients that connect by IP address look for it in subjectAltName.
    std::ofstream(extensions) << "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                                 "extendedKeyUsage=serverAuth\n";
    // Elliptic-curve keys: made in milliseconds, where RSA keys would slow every test that needs one.
    const bool made = RunProgram({"openssl",
                                  "req",
                                  "-x509",
                                  "-newkey",
                                  "ec",
                                  "-pkeyopt",
                                  "ec_paramgen_curve:prime256v1",
                                  "-nodes",
                                  "-keyout",
                                  caKey,
                                  "-out",
                                  files.caFile,
                                  "-days",
                                  "2",
                                  "-subj",
                                  "/CN=Test CA " + name,
                                  "-addext",
                                  "basicConstraints=critical,CA:TRUE",
                                  "-addext",
                                  "keyUsage=critical,keyCertSign,cRLSign"}) &&
                      RunProgram({"openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                  "-nodes", "-keyout", files.keyFile, "-out", request, "-subj", "/CN=127.0.0.1"}) &&
                      RunProgram({"openssl", "x509", "-req", "-in", request, "-CA", files.caFile, "-CAkey", caKey,
                                  "-CAcreateserial", "-out", files.certFile, "-days", "2", "-extfile", extensions});
    // The three runs build on each other: authority, signing request, signed certificate. The
    // first failure skips the rest.
    if (!made) {
        throw std::runtime_error("openssl could not make the test certificates");
    }
    return files;
}

CPageServer::CPageServer() : m_server(std::make_unique<httplib::Server>())
{
    Start();
}

CPageServer::CPageServer(const CTestCertificates& tls)
    : m_server(std::make_unique<httplib::SSLServer>(tls.certFile.c_str(), tls.keyFile.c_str())), m_tls(true)
{
    // Checked before Start, so a bad certificate or key throws while no thread exists yet.
    if (!m_server->is_valid()) {
        throw std::runtime_error("cannot load the test server certificate");
    }
    Start();
}

void CPageServer::Start()
{
    m_server->set_tcp_nodelay(true);
    // The pattern matches every path, which leaves the choice of reply, and the recording, to
    // Answer.
    m_server->Get(".*",
                  [this](const httplib::Request& request, httplib::Response& response) { Answer(request, response); });
    // Binding comes before the thread starts, so the port is known, and a failure can be thrown to
    // the test, before anything listens.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0) {
        throw std::runtime_error("cannot bind a port on 127.0.0.1");
    }
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // Wait until it runs: httplib's stop acts only on a running server, so a destructor that came
    // too early would stop nothing and then hang in join.
    while (!m_server->is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

CPageServer::~CPageServer()
{
    m_server->stop();
    // Waits for handlers still at work, so a handler blocked on the test must be released before
    // the server is destroyed.
    m_thread.join();
}

std::string CPageServer::Host() const
{
    return "127.0.0.1:" + std::to_string(m_port);
}

std::string CPageServer::Origin() const
{
    return (m_tls ? "https://" : "http://") + Host();
}

std::string CPageServer::ClosedHost()
{
    // The temporary server binds a free port and is gone by the time the caller has the string.
    return CPageServer().Host();
}

void CPageServer::Serve(const std::string& path, const std::string& body)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Replaces an earlier page for the path; the next request gets the new one.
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
    // An empty handler still hides the path's page, and Answer then falls through to the 404.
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
    // Returns a copy, so the test can walk it while new requests arrive.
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
        // Recorded before any handler runs, so a test can see a request whose handler is still
        // waiting. The path excludes the query: "/q?s=x" is looked up as "/q", with s in params.
        m_requests.push_back({request.path, request.params, request.get_header_value("User-Agent"), request.target,
                              request.headers, request.remote_port});
        auto own = m_handlers.find(request.path);
        if (own != m_handlers.end()) {
            // Copied under the lock and called after it is released; Handle may thus replace the
            // entry meanwhile, and the handler itself may call Serve or Page without deadlock.
            handler = own->second;
        } else {
            auto page = m_pages.find(request.path);
            if (page != m_pages.end()) {
                response.set_content(page->second, "text/html");
                return;
            }
            // May be empty, in which case the request ends in the 404 below.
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
