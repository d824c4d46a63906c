// tallyvane-site: the finance site Tallyvane reads, for demos and end-to-end tests.
#include "FinanceSite.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <pthread.h>

namespace {

// Takes the stream as a parameter because requested help goes to stdout with exit status 0, while
// argument errors print the same text to stderr and exit with 2.
void Usage(FILE* out)
{
    std::fprintf(out, "usage: tallyvane-site [--port N] [--seed N] [--securities N] [--headline-seconds S] [--quiet]\n"
                      "                      [--rate-limit N] [--tls-port P --cert FILE --key FILE]\n"
                      "  --port N              port on 127.0.0.1 (default 8642; 0 = any free port)\n"
                      "  --seed N              makes the same directory and headlines (default 1)\n"
                      "  --securities N        companies in the whole directory (default 300, 9 to 200000)\n"
                      "  --headline-seconds S  a new headline per symbol about every S seconds (default 20;\n"
                      "                        0 = never)\n"
                      "  --quiet               no request log on stderr\n"
                      "  --rate-limit N        more than N requests in one second answer 429 (default: no limit)\n"
                      "  --tls-port P          the same pages over HTTPS on 127.0.0.1:P too (0 = any free port),\n"
                      "  --cert FILE           with this PEM certificate\n"
                      "  --key FILE            and this PEM private key\n");
}

// Accepts text only if the whole of it is one decimal number within low to high, both ends
// included. On failure value keeps what it held before, so the caller must check the result.
bool ParseNumber(const char* text, long long low, long long high, long long& value)
{
    char* end = nullptr;
    // strtoll reports overflow through errno but never clears it, so a leftover error from an
    // earlier call would otherwise reject a good number.
    errno = 0;
    const long long parsed = std::strtoll(text, &end, 10);
    // end == text catches empty text or no digits, and *end catches trailing characters: "80x"
    // stops at the x and is refused.
    if (errno != 0 || end == text || *end != '\0' || parsed < low || parsed > high)
        return false;
    value = parsed;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    CFinanceSiteOptions options;
    options.quiet = false;
    long long port = 8642;
    // Options may be written "--port=80" or "--port 80". Both forms leave the name in arg and the
    // text in value before the chain below compares names. A repeated option overwrites the
    // earlier one.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        const auto equals = arg.find('=');
        // rfind with position 0 tests only the start of the string. The split is at the first '=',
        // so "--cert=a=b.pem" gives the value "a=b.pem".
        if (arg.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = arg.substr(equals + 1);
            arg.resize(equals);
        } else if (arg != "--quiet" && arg != "--help" && arg != "-h" && i + 1 < argc) {
            // Consumes the next argument whatever it looks like. When an option that needs a value
            // comes last, value stays empty and the number or file check below refuses it.
            value = argv[++i];
        }
        long long number = 0;
        bool ok = true;
        if (arg == "--help" || arg == "-h") {
            Usage(stdout);
            return 0;
        } else if (arg == "--quiet") {
            options.quiet = true;
        } else if (arg == "--port") {
            ok = ParseNumber(value.c_str(), 0, 65535, number);
            port = number;
        } else if (arg == "--seed") {
            // The upper limit is the largest signed 64-bit value, since parsing is signed; the
            // cast to unsigned therefore keeps the number unchanged.
            ok = ParseNumber(value.c_str(), 0, 0x7FFFFFFFFFFFFFFFLL, number);
            options.seed = static_cast<std::uint64_t>(number);
        } else if (arg == "--securities") {
            ok = ParseNumber(value.c_str(), 9, 200000, number);
            options.securities = static_cast<int>(number);
        } else if (arg == "--headline-seconds") {
            ok = ParseNumber(value.c_str(), 0, 86400, number);
            options.headlineSeconds = static_cast<int>(number);
        } else if (arg == "--rate-limit") {
            ok = ParseNumber(value.c_str(), 1, 1000000, number);
            options.rateLimit = static_cast<int>(number);
        } else if (arg == "--tls-port") {
            ok = ParseNumber(value.c_str(), 0, 65535, number);
            options.tlsPort = static_cast<int>(number);
        } else if (arg == "--cert") {
            ok = !value.empty();
            options.certFile = value;
        } else if (arg == "--key") {
            ok = !value.empty();
            options.keyFile = value;
        } else {
            ok = false;
        }
        // Options may already have been assigned from a failed parse, but the program exits here
        // before they are used.
        if (!ok) {
            std::fprintf(stderr, "tallyvane-site: bad argument %s %s\n", arg.c_str(), value.c_str());
            Usage(stderr);
            return 2;
        }
    }

    // Blocked before the server threads start, so that only sigwait below receives them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    // Threads created later inherit this mask. A signal that arrives during startup stays pending
    // until sigwait takes it.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    // Checked after the loop so that the three options can come in any order. Port 0 counts as a
    // request for HTTPS too, because it means any free port.
    if (options.tlsPort >= 0 && (options.certFile.empty() || options.keyFile.empty())) {
        std::fprintf(stderr, "tallyvane-site: --tls-port needs --cert and --key\n");
        Usage(stderr);
        return 2;
    }

    CFinanceSite site(options);
    if (!site.Start(static_cast<int>(port))) {
        if (options.tlsPort >= 0)
            std::fprintf(stderr, "tallyvane-site: cannot listen on 127.0.0.1:%lld and (HTTPS, %s, %s) on port %d\n",
                         port, options.certFile.c_str(), options.keyFile.c_str(), options.tlsPort);
        else
            std::fprintf(stderr, "tallyvane-site: cannot listen on 127.0.0.1:%lld\n", port);
        return 1;
    }
    // Prints the port the site reports, not the one requested, because a request for 0 leaves the
    // choice open until Start has run.
    std::printf("listening on 127.0.0.1:%d\n", site.Port());
    if (site.TlsPort() > 0)
        std::printf("listening for HTTPS on 127.0.0.1:%d\n", site.TlsPort());
    // Stdout is usually fully buffered when it is a pipe, and the program is about to block, so
    // without the flush a script waiting for the port could wait forever.
    std::fflush(stdout);
    if (!options.quiet) {
        std::fprintf(stderr, "tallyvane-site: %zu sectors, %zu industries, %zu companies, seed %llu\n",
                     site.Sectors().size(), site.Industries().size(), site.Companies().size(),
                     static_cast<unsigned long long>(options.seed));
    }

    int received = 0;
    // The main thread sleeps here until SIGINT, SIGTERM or SIGHUP arrives. Shutdown then runs as
    // ordinary code, free of the limits on what a signal handler may call.
    sigwait(&signals, &received);
    site.Stop();
    return 0;
}
