// libcurl replaced for the fuzz targets: every transfer answers 200 with the fuzz input as its body, handed to
// the page session's transfer's own header and write callbacks in pieces, as a network would.
#include <curl/curl.h>

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FakeCurl.h"

namespace {
// The CURL* handed out by curl_easy_init is the address of one of these, cast; each function that
// needs its fields casts it back.
struct CFakeEasy
{
    curl_write_callback write = nullptr;
    void* writeData = nullptr;
    curl_write_callback header = nullptr;
    void* headerData = nullptr;
    // A copy, so the caller's string may go after curl_easy_setopt returns.
    std::string url;
};

// One easy handle at a time, as the page session's transfer adds it: the transfer ends in its first perform.
struct CFakeMulti
{
    CFakeEasy* easy = nullptr;
    // Kept inside the handle because curl_multi_info_read returns a pointer to it, which must stay
    // valid after that call.
    CURLMsg message{};
    // Keeps a repeated perform from running the same transfer, and so its callbacks, a second
    // time.
    bool ended = false;
    bool told = false;
};

// No lock guards it, so it must not be set while a transfer is copying it.
std::string g_body;

// Runs a whole transfer in one call. An empty body makes no write call and still ends in CURLE_OK.
CURLcode Transfer(CFakeEasy* easy)
{
    const char* lines[] = {"HTTP/1.1 200 OK\r\n", "Content-Type: text/html\r\n", "\r\n"};
    for (const char* line : lines) {
        std::string copy = line;
        // A callback accepts a line by returning its full length; any other count ends the
        // transfer, as in libcurl. Without a header callback the lines are skipped.
        if (easy->header && easy->header(copy.data(), 1, copy.size(), easy->headerData) != copy.size()) {
            return CURLE_WRITE_ERROR;
        }
    }
    std::string body = g_body; // the callback may write into what it is given
    // A body of 40000 bytes arrives as pieces of 16384, 16384 and 7232.
    for (std::size_t at = 0; at < body.size();) {
        const std::size_t piece = std::min<std::size_t>(16384, body.size() - at);
        // Unlike the header callback, a write callback is required as soon as there is a byte to
        // deliver.
        if (!easy->write || easy->write(body.data() + at, 1, piece, easy->writeData) != piece) {
            return CURLE_WRITE_ERROR;
        }
        at += piece;
    }
    return CURLE_OK;
}
} // namespace

// The length is explicit, so zero bytes in the input are kept.
void SetFakeBody(const char* data, std::size_t size)
{
    g_body.assign(data, size);
}

extern "C" {
CURLcode curl_global_init(long)
{
    return CURLE_OK;
}

CURL* curl_easy_init()
{
    return reinterpret_cast<CURL*>(new CFakeEasy);
}

void curl_easy_cleanup(CURL* handle)
{
    delete reinterpret_cast<CFakeEasy*>(handle);
}

// libcurl's own prototype names the enum before the "..."; it is int-sized, so va_start is sound here.
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wvarargs"
CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...)
{
    auto* easy = reinterpret_cast<CFakeEasy*>(handle);
    va_list args;
    va_start(args, option);
    // Options not listed succeed without effect and their argument is never read, so time-outs and
    // the like do nothing here.
    switch (option) {
    case CURLOPT_WRITEFUNCTION:
        easy->write = va_arg(args, curl_write_callback);
        break;
    case CURLOPT_WRITEDATA:
        easy->writeData = va_arg(args, void*);
        break;
    case CURLOPT_HEADERFUNCTION:
        easy->header = va_arg(args, curl_write_callback);
        break;
    case CURLOPT_HEADERDATA:
        easy->headerData = va_arg(args, void*);
        break;
    case CURLOPT_URL:
        easy->url = va_arg(args, const char*);
        break;
    default:
        break;
    }
    va_end(args);
    return CURLE_OK;
}
#pragma clang diagnostic pop

CURLM* curl_multi_init()
{
    return reinterpret_cast<CURLM*>(new CFakeMulti);
}

CURLMcode curl_multi_cleanup(CURLM* handle)
{
    delete reinterpret_cast<CFakeMulti*>(handle);
    return CURLM_OK;
}

CURLMcode curl_multi_add_handle(CURLM* handle, CURL* easy)
{
    auto* multi = reinterpret_cast<CFakeMulti*>(handle);
    // The easy handle is only borrowed: neither removal nor curl_multi_cleanup deletes it.
    // Clearing both flags lets one multi handle serve transfer after transfer.
    multi->easy = reinterpret_cast<CFakeEasy*>(easy);
    multi->ended = false;
    multi->told = false;
    return CURLM_OK;
}

CURLMcode curl_multi_remove_handle(CURLM* handle, CURL*)
{
    reinterpret_cast<CFakeMulti*>(handle)->easy = nullptr;
    return CURLM_OK;
}

CURLMcode curl_multi_perform(CURLM* handle, int* running)
{
    auto* multi = reinterpret_cast<CFakeMulti*>(handle);
    // The callbacks run inside this call, on the caller's thread, and the message is complete
    // before ended is set. With no handle added, nothing happens.
    if (multi->easy && !multi->ended) {
        multi->message.msg = CURLMSG_DONE;
        multi->message.easy_handle = reinterpret_cast<CURL*>(multi->easy);
        multi->message.data.result = Transfer(multi->easy);
        multi->ended = true;
    }
    *running = 0;
    return CURLM_OK;
}

// Returns at once whatever the time-out, since no transfer is ever left running between calls.
CURLMcode curl_multi_poll(CURLM*, curl_waitfd*, unsigned int, int, int* ready)
{
    if (ready) {
        *ready = 0;
    }
    return CURLM_OK;
}

CURLMsg* curl_multi_info_read(CURLM* handle, int* left)
{
    auto* multi = reinterpret_cast<CFakeMulti*>(handle);
    *left = 0;
    // Told once, as libcurl tells each ended transfer.
    if (!multi->ended || multi->told) {
        return nullptr;
    }
    multi->told = true;
    return &multi->message;
}

#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wvarargs"
CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...)
{
    // The address points into the handle's own string, so it holds until the URL is set again or
    // the handle is cleaned up. Other queries return CURLE_OK and leave the caller's variable
    // untouched.
    auto* easy = reinterpret_cast<CFakeEasy*>(handle);
    va_list args;
    va_start(args, info);
    if (info == CURLINFO_RESPONSE_CODE) {
        *va_arg(args, long*) = 200;
    } else if (info == CURLINFO_EFFECTIVE_URL) {
        *va_arg(args, const char**) = easy->url.c_str();
    }
    va_end(args);
    return CURLE_OK;
}
#pragma clang diagnostic pop

const char* curl_easy_strerror(CURLcode)
{
    return "fake transfer failed";
}

curl_slist* curl_slist_append(curl_slist* list, const char* text)
{
    // The text is copied, so the caller keeps its own. A null list makes this item the head;
    // otherwise it goes last and the old head is returned, which keeps the order of the calls.
    auto* item = new curl_slist{strdup(text), nullptr};
    if (!list) {
        return item;
    }
    curl_slist* last = list;
    while (last->next) {
        last = last->next;
    }
    last->next = item;
    return list;
}

void curl_slist_free_all(curl_slist* list)
{
    while (list) {
        // The link is read before its item is deleted. strdup's text needs free, while the item
        // itself came from new.
        curl_slist* next = list->next;
        std::free(list->data);
        delete list;
        list = next;
    }
}
}
