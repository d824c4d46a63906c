#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "core/web/PageSession.h"

// The page session's transfers run in libtallyvane_transfer (on libcurl), loaded at the first request, so that
// libcurl and what it brings with it (TLS, Kerberos, LDAP, SSH) stay out of the program until a page is asked for.

// What one transfer hands back to the session.
struct CTransfer
{
    EFetchOutcome failure = EFetchOutcome::Ok; // Ok: a response arrived and its status decides; else why none did
    long status = 0;
    std::size_t maxBody = kDefaultMaxBodyBytes;
    std::string headers;
    std::string body;
    std::string reason; // of the last status line
    std::string etag;
    std::string lastModified;
    std::string retryAfter;
    std::string effectiveUrl;
    std::string error; // for a failure: what went wrong, for people
};

// One session's transfers, on its worker thread, keeping connections from one to the next.
class ITransfer
{
public:
    virtual ~ITransfer() = default;
    // The address is already escaped; the abort flag given at the start cuts a transfer short. waiting runs once, when
    // the transfer first waits for the network (its request sent, on a connection kept), or at its end if it never did.
    virtual void Perform(const CFetchRequest& request, const std::string& agent, CTransfer& transfer,
                         const std::function<void()>& waiting) = 0;
};

// A transfer from the library, loaded at the first call; nullptr, with the reason in *problem, without it.
std::unique_ptr<ITransfer> MakeTransfer(const CPageSessionServices& services, const std::atomic<bool>& abort,
                                        std::string* problem);

// The one symbol the library exports: a new transfer.
using MakeTransferFunction = ITransfer* (*)(const CPageSessionServices& services, const std::atomic<bool>& abort);
inline constexpr const char kMakeTransferSymbol[] = "TallyvaneMakeTransfer";
