// The site's per-symbol feeds, read by the program's feed scanners: the quote page's headlines, conditional
// answers, gzip, the rate limit and HTTPS with a throw-away certificate.
#include "SiteFeeds.h"
#include "FinanceSite.h"

#include "core/headlines/FeedScanner.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <zlib.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Unpacks a complete gzip body. Broken or cut-off data gives an empty string and not the part
// unpacked so far, so a comparison with the plain body fails.
std::string Inflate(const std::string& data)
{
    z_stream stream{};
    // 15 is the largest window size; adding 16 makes zlib expect a gzip header and trailer in
    // place of its own format.
    if (inflateInit2(&stream, 15 + 16) != Z_OK)
        return std::string();
    std::string out;
    char buffer[16384];
    // zlib only reads the input, but next_in may be declared without const, hence the cast.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    int rc = Z_OK;
    // Each round offers the whole buffer again. The loop ends at the end of the stream or on an
    // error; input that stops too early gives Z_BUF_ERROR once no progress is possible, so it
    // cannot loop forever.
    while (rc == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        rc = inflate(&stream, Z_NO_FLUSH);
        // Only the filled part is taken: with 6384 of the 16384 bytes still free, 10000 are
        // appended.
        out.append(buffer, sizeof buffer - stream.avail_out);
    }
    inflateEnd(&stream);
    return rc == Z_STREAM_END ? out : std::string();
}

// Runs a program with its arguments, no shell between; true when it exits with 0.
bool RunProgram(const std::vector<std::string>& args)
{
    const pid_t pid = fork();
    if (pid == 0) {
        // The pointers refer to the strings in args, which stay alive in the child until execvp
        // replaces it. execvp needs the closing null pointer.
        std::vector<char*> argv;
        for (const auto& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        // Searches PATH and returns only when the program could not be started.
        execvp(argv[0], argv.data());
        // _exit leaves without running the test process's exit handlers or flushing its copied
        // output buffers. 127 is not 0, so the parent reports false.
        _exit(127);
    }
    int status = 0;
    // pid > 0 is tested first because a failed fork gives -1, with which waitpid would wait for
    // any child. A program ended by a signal has not exited in this sense and also counts as
    // failed.
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Owns a fresh folder and removes it with its content at the end of the scope, also when an
// assertion leaves the test early.
struct CTempFolder
{
    std::string path;
    CTempFolder()
    {
        // An array and not a pointer to a literal, since mkdtemp writes the chosen name over the
        // six X characters.
        char pattern[] = "/tmp/tallyvane-site-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~CTempFolder() { std::filesystem::remove_all(path); }
};

// Read once, so that all scans work with the same current time and their results can be compared.
const std::int64_t kNow = static_cast<std::int64_t>(std::time(nullptr));

} // namespace

// Reads one company's headlines in both feed formats and compares every field with the API, in the
// order of the quote page.
TEST(SiteFeeds, RssAndAtomCarryTheQuotePageHeadlines)
{
    CFinanceSite site({7, 300, 0, true});
    ASSERT_TRUE(site.Start(0));
    httplib::Client client("127.0.0.1", site.Port());
    const std::string symbol = site.Companies()[5].symbol;
    std::vector<CSiteHeadline> expected = site.Headlines(symbol);
    // The dated entry closes the list, as on the quote page. The period of 0 keeps the list valid
    // for both passes of the loop.
    expected.push_back(*site.DatedHeadline(symbol));
    for (const bool atom : {false, true}) {
        SCOPED_TRACE(atom ? "atom" : "rss");
        const std::string url = "http://" + site.Host() + (atom ? "/atom/" : "/rss/") + symbol;
        const auto res = client.Get((atom ? "/atom/" : "/rss/") + symbol);
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200);
        EXPECT_EQ(res->get_header_value("Content-Type"),
                  atom ? "application/atom+xml; charset=utf-8" : "application/rss+xml; charset=utf-8");
        EXPECT_EQ(DetectFeedKind(res->body), atom ? EFeedKind::Atom : EFeedKind::Rss);
        const CScanResult scan = ScanFeed(res->body, url, kNow);
        EXPECT_EQ(scan.error, "");
        ASSERT_EQ(scan.items.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            // The API's text goes through the program's own conversion first, because the scanner
            // returns headlines in their stored form.
            EXPECT_EQ(scan.items[i].headline, FeedTextToStored(expected[i].text));
            EXPECT_EQ(scan.items[i].link, "http://" + site.Host() + expected[i].path);
            EXPECT_EQ(scan.items[i].provider, expected[i].source);
            EXPECT_EQ(scan.items[i].publishedUtc, expected[i].published);
            EXPECT_EQ(scan.items[i].itemId,
                      atom ? "tag:tallyvane-site,2026:" + symbol + "/" + std::to_string(expected[i].number)
                           : symbol + "-" + std::to_string(expected[i].number) + "@tallyvane-site");
            // The item's link is the article page.
            EXPECT_EQ(client.Get(expected[i].path)->status, 200);
        }
        // Letter case of the symbol does not matter; a symbol the site does not list is not found.
        std::string lower = symbol;
        // The cast to unsigned char is needed because tolower is undefined for negative values
        // other than EOF.
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(client.Get((atom ? "/atom/" : "/rss/") + lower)->body, res->body);
        EXPECT_EQ(client.Get((atom ? "/atom/" : "/rss/") + std::string("zzzzzz"))->status, 404);
    }
}

TEST(SiteFeeds, ConditionalAnswersAndGzip)
{
    // A period of 20 seconds, unlike the 0 of the other tests, so that AdvanceTime below can bring
    // new headlines.
    CFinanceSite site({7, 300, 20, true});
    ASSERT_TRUE(site.Start(0));
    httplib::Client client("127.0.0.1", site.Port());
    // Otherwise the client would unpack gzip itself, and neither the smaller size nor the
    // compressed bytes could be checked.
    client.set_decompress(false);
    const std::string path = "/rss/" + site.Companies()[0].symbol;
    const auto first = client.Get(path);
    ASSERT_TRUE(first);
    ASSERT_EQ(first->status, 200);
    const std::string tag = first->get_header_value("ETag");
    const std::string modified = first->get_header_value("Last-Modified");
    ASSERT_FALSE(tag.empty());
    std::time_t modifiedTime = 0;
    ASSERT_TRUE(SiteFeeds::ParseHttpDate(modified, modifiedTime));
    // Parsing and formatting must be exact inverses, since the cases below build their dates from
    // modifiedTime.
    EXPECT_EQ(SiteFeeds::HttpDate(modifiedTime), modified);

    // A tag matches within a list and with the weak prefix W/. For dates, the feed's own time or a
    // later one means unchanged; one second earlier means it has changed since, so the full body
    // is sent.
    const struct
    {
        httplib::Headers headers;
        int status;
    } cases[] = {
        {{{"If-None-Match", tag}}, 304},
        {{{"If-None-Match", "\"other\", W/" + tag}}, 304},
        {{{"If-None-Match", "\"other\""}}, 200},
        {{{"If-Modified-Since", modified}}, 304},
        {{{"If-Modified-Since", SiteFeeds::HttpDate(modifiedTime + 3600)}}, 304},
        {{{"If-Modified-Since", SiteFeeds::HttpDate(modifiedTime - 1)}}, 200},
        {{{"If-None-Match", "\"other\""}, {"If-Modified-Since", modified}}, 200}, // the tag decides
    };
    for (const auto& c : cases) {
        const auto res = client.Get(path, c.headers);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status) << c.headers.begin()->second;
        // The tag is sent with a 304 as well, not only with a body.
        EXPECT_EQ(res->get_header_value("ETag"), tag);
        if (c.status == 304)
            EXPECT_TRUE(res->body.empty());
        else
            EXPECT_EQ(res->body, first->body);
    }

    // gzip is chosen although it comes second and has a lower weight than deflate.
    const auto zipped = client.Get(path, {{"Accept-Encoding", "deflate, gzip;q=0.8"}});
    ASSERT_TRUE(zipped);
    EXPECT_EQ(zipped->get_header_value("Content-Encoding"), "gzip");
    EXPECT_LT(zipped->body.size(), first->body.size());
    EXPECT_EQ(Inflate(zipped->body), first->body);
    // A weight of 0 means that the client does not accept the coding, so merely finding the word
    // gzip in the header must not be enough.
    const auto refused = client.Get(path, {{"Accept-Encoding", "gzip;q=0"}});
    EXPECT_FALSE(refused->has_header("Content-Encoding"));
    EXPECT_EQ(refused->body, first->body);

    // A new headline: new tag, new time, and the old tag no longer answers 304.
    site.AdvanceTime(std::chrono::seconds(60));
    // 60 seconds at a period of 20 bring three new headlines.
    const auto later = client.Get(path, {{"If-None-Match", tag}});
    ASSERT_TRUE(later);
    EXPECT_EQ(later->status, 200);
    EXPECT_NE(later->get_header_value("ETag"), tag);
    std::time_t laterTime = 0;
    ASSERT_TRUE(SiteFeeds::ParseHttpDate(later->get_header_value("Last-Modified"), laterTime));
    EXPECT_GT(laterTime, modifiedTime);
}

TEST(SiteFeeds, RateLimitAnswers429WithRetryAfter)
{
    CFinanceSiteOptions options{7, 300, 0, true};
    options.rateLimit = 3;
    CFinanceSite site(options);
    ASSERT_TRUE(site.Start(0));
    httplib::Client client("127.0.0.1", site.Port());
    const std::string path = "/rss/" + site.Companies()[0].symbol;
    // Taken before the first request, so that the measured time covers all of them.
    const auto start = std::chrono::steady_clock::now();
    int answered = 0;
    int limited = 0;
    for (int i = 0; i < 20; ++i) {
        const auto res = client.Get(path);
        ASSERT_TRUE(res);
        // Every request must be either answered or refused with 429; any other status fails.
        if (res->status == 200) {
            ++answered;
        } else {
            EXPECT_EQ(res->status, 429);
            EXPECT_EQ(res->get_header_value("Retry-After"), "1");
            ++limited;
        }
    }
    // Cut to whole seconds, hence the spare seconds in the bound below: a run of 0.4 seconds
    // counts as 0 and may still touch two clock seconds, so up to 3 * 2 = 6 answers are allowed.
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(limited, 1);
    EXPECT_GE(answered, 3);
    EXPECT_LE(answered, 3 * (seconds + 2)); // a burst may straddle the turn of a second
}

// Creates a certificate, serves the site on both ports and checks that links follow the scheme
// while ids stay the same.
TEST(SiteFeeds, ServesTheSameOverHttpsWithAThrowAwayCertificate)
{
    // Declared before the sites, so it is destroyed after them and the files outlast the servers
    // that use them.
    CTempFolder folder;
    const std::string cert = folder.path + "/cert.pem";
    const std::string key = folder.path + "/key.pem";
    // -nodes leaves the key without a passphrase, so nothing waits for input. The address is given
    // as subjectAltName because the client connects by IP and checks it against the certificate.
    ASSERT_TRUE(RunProgram({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                            "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"}));

    CFinanceSiteOptions options{7, 300, 0, true};
    options.tlsPort = 0;
    options.certFile = cert;
    options.keyFile = key;
    CFinanceSite site(options);
    ASSERT_TRUE(site.Start(0));
    // 0 was only the port asked for; the one in use is read back here.
    ASSERT_GT(site.TlsPort(), 0);
    const std::string symbol = site.Companies()[3].symbol;

    httplib::SSLClient secure("127.0.0.1", site.TlsPort());
    // The certificate is self-signed, so it serves as its own CA.
    secure.set_ca_cert_path(cert.c_str());
    secure.enable_server_certificate_verification(true);
    const auto res = secure.Get("/rss/" + symbol);
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    ASSERT_EQ(res->status, 200);
    const std::string origin = "https://127.0.0.1:" + std::to_string(site.TlsPort());
    const CScanResult overTls = ScanRss(res->body, origin + "/rss/" + symbol, kNow);

    httplib::Client plain("127.0.0.1", site.Port());
    const CScanResult overHttp = ScanRss(plain.Get("/rss/" + symbol)->body, "", kNow);
    ASSERT_EQ(overTls.items.size(), overHttp.items.size());
    ASSERT_FALSE(overTls.items.empty());
    for (std::size_t i = 0; i < overTls.items.size(); ++i) {
        EXPECT_EQ(overTls.items[i].itemId, overHttp.items[i].itemId); // the guid does not name the scheme
        // rfind with position 0 tests for a prefix: it can match only at the start, so 0 means
        // that the link begins with the HTTPS origin.
        EXPECT_EQ(overTls.items[i].link.rfind(origin + "/a/" + symbol + "/", 0), 0u) << overTls.items[i].link;
    }
    // Cutting off the origin leaves the path, which is what the client expects.
    EXPECT_EQ(secure.Get(overTls.items[0].link.substr(origin.size()))->status, 200);
    const auto quote = secure.Get("/q?s=" + symbol + "&d=t");
    ASSERT_TRUE(quote);
    EXPECT_NE(quote->body.find("href=\"" + origin + "/a/"), std::string::npos);

    // Without the certificate's CA the client refuses the server.
    httplib::SSLClient untrusting("127.0.0.1", site.TlsPort());
    untrusting.set_ca_cert_path("/nonexistent/ca.pem");
    untrusting.enable_server_certificate_verification(true);
    EXPECT_FALSE(untrusting.Get("/rss/" + symbol));
    site.Stop();

    // Everything but the key file is the same as in the site that started, so a refusal can only
    // come from the missing key.
    CFinanceSiteOptions broken = options;
    broken.keyFile = folder.path + "/missing.pem";
    CFinanceSite refused(broken);
    EXPECT_FALSE(refused.Start(0));
}
