/*
 * Fetches a URL with libcurl and hands a successful body on chunk by chunk. get() sets up a fresh
 * handle for each call, and curl_easy_perform then blocks while it calls onData for the pieces
 * received; a Transfer on get()'s stack links the two. An HTTP error such as 404 comes back as a
 * status, while a transport error or a sink that refuses a chunk becomes HttpTransportError.
 */
#include "core/updater/curl_http.h"

#include <curl/curl.h>
#include <strings.h>

#include <mutex>
#include <stdexcept>

namespace velmo {

bool hasHeader(const HttpHeaders& headers, std::string_view name) {
    // The sizes are compared first, so that "Accept" does not match "Accept-Encoding" and the view
    // needs no terminating zero.
    for (auto& [key, _] : headers)
        if (key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0) return true;
    return false;
}

namespace {

// Borrows the handle and the sink from get(), so it is valid only during that one call.
struct Transfer {
    CURL* curl = nullptr;
    const ChunkSink* sink = nullptr;
    bool success = false;  // decided once, at the first chunk
    bool decided = false;
};

size_t onData(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    if (!t->decided) {
        long status = 0;
        curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
        t->success = status >= 200 && status < 300;
        t->decided = true;
    }
    // Reporting the bytes as taken lets the transfer end normally, so get() can return the status.
    if (!t->success) return n;  // the body of a failed answer is not read by anyone
    // Stays -1 when the answer names no length; the sink then gets an empty optional.
    curl_off_t length = -1;
    curl_easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    std::optional<std::uint64_t> known;
    if (length >= 0) known = static_cast<std::uint64_t>(length);
    // Returning less than was given makes the client end the transfer.
    return (*t->sink)(known, std::string_view(data, n)) ? n : 0;
}

class CurlHttpClient : public HttpClient {
  public:
    explicit CurlHttpClient(std::optional<std::string> caFile) : caFile_(std::move(caFile)) {
        // The global set-up is needed once per process and must not run in two threads at once.
        static std::once_flag once;
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    }

    HttpResponse get(const HttpRequest& request, const ChunkSink& sink) override {
        std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
        if (!curl) throw HttpTransportError("the HTTP client could not be created");
        Transfer transfer;
        transfer.curl = curl.get();
        transfer.sink = &sink;
        char error[CURL_ERROR_SIZE] = {0};
        curl_slist* headers = nullptr;
        for (auto& [name, value] : request.headers) {
            std::string line = name;
            line += ": ";
            line += value;
            headers = curl_slist_append(headers, line.c_str());
        }
        // libcurl does not copy the list, so it must live until curl_easy_perform has returned.
        std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(headers, &curl_slist_free_all);

        CURL* c = curl.get();
        curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
        // Keeps libcurl from using signals for its timeouts, which do not go well with several
        // threads.
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        // Updates travel over HTTPS only, redirects included.
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
        curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
        if (caFile_) {
            curl_easy_setopt(c, CURLOPT_CAINFO, caFile_->c_str());
            // Turns off the default certificate folder, so that caFile alone decides.
            curl_easy_setopt(c, CURLOPT_CAPATH, nullptr);
        }
        if (request.timeout)
            curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout->count()));
        if (request.connectTimeout)
            curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS,
                             static_cast<long>(request.connectTimeout->count()));
        // The limit works only as a pair: a rate and the time the transfer may stay below it.
        if (request.lowSpeedBytesPerSecond > 0 && request.lowSpeedTime.count() > 0) {
            curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(request.lowSpeedBytesPerSecond));
            curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.lowSpeedTime.count()));
        }
        if (request.proxy) curl_easy_setopt(c, CURLOPT_PROXY, request.proxy->c_str());
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &onData);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);

        CURLcode code = curl_easy_perform(c);
        // The buffer holds libcurl's detailed text; when it stayed empty, the general text for the
        // code is used.
        if (code != CURLE_OK)
            throw HttpTransportError(std::string("error sending request for url (") + request.url +
                                     "): " + (error[0] ? error : curl_easy_strerror(code)));
        HttpResponse response;
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
        return response;
    }

  private:
    std::optional<std::string> caFile_;
};

}  // namespace

std::unique_ptr<HttpClient> makeCurlHttpClient(std::optional<std::string> caFile) {
    return std::make_unique<CurlHttpClient>(std::move(caFile));
}

}  // namespace velmo
