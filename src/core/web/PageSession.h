#pragma once

#include <ctime>
#include <memory>
#include <string>

class CLogFile;
class IClock;
class IJobControl;
class IPrompter;
class IWaker;

// What a session needs from the program: where failures go, who to tell, and how long to wait.
struct CPageSessionServices
{
    CLogFile& log;
    IPrompter& prompter;
    IJobControl& jobs;
    IWaker& waker;
    const IClock& clock;
    long connectTimeoutSeconds = 10;
    long lowSpeedTimeoutSeconds = 20;
    long transferTimeoutSeconds = 60;
};

// "Timeout 3/14/2006 9:5  http://..." plus a line feed, in local time.
std::string FormatTimeoutEntry(std::time_t when, const std::string& url);

// Reads pages over HTTP from one host, keeping the connection from page to page.
// A transfer runs on the session's own worker thread so that no step waits for the network:
// BeginFetch starts it, FetchFinished tells whether it has ended, EndFetch gives the result on the
// calling (user-interface) thread, with the failure handling: a "Timeout" log entry for every failed
// transfer, and for a host name that cannot be resolved also the "Cannot connect" message and job code 0.
class CPageSession
{
public:
    CPageSession(std::string agent, const CPageSessionServices& services);
    ~CPageSession();
    CPageSession(const CPageSession&) = delete;
    CPageSession& operator=(const CPageSession&) = delete;

    // Only the host and port of url matter ("http://host:port").
    bool Connect(const std::string& url);

    void BeginFetch(const std::string& url);
    bool FetchPending() const; // begun and not yet ended with EndFetch
    bool FetchFinished() const;
    // True when a response arrived that is not a "404 Not Found". Waits if the transfer has not finished.
    bool EndFetch();
    // BeginFetch and EndFetch in one call, for callers that may wait.
    bool Fetch(const std::string& url);

    // Appends the last fetched body to the zero-terminated text in buffer, carriage returns dropped,
    // at most capacity - 1 characters of text in all; returns the number of characters appended.
    int Read(char* buffer, int capacity);

    const std::string& Headers() const;
    void Close();

private:
    class CWorker;
    std::unique_ptr<CWorker> m_worker;
};
