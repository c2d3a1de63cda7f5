#include "gtk/CurlHttpTransport.h"

#include "base/HTTPCookieStorage.h"
#include "base/RunLoop.h"
#include "gtk/Libcurl.h"

#include <algorithm>
#include <ctime>

namespace gtkbackend {

using namespace base;

namespace {

    // libcurl calls this often during a transfer, at least once a second even while no byte
    // arrives; a non-zero answer ends the transfer: the process is leaving, or the one who asked
    // no longer wants the answer.
    int checkCancelled(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        const auto* settings = static_cast<const HttpTransfer*>(context);
        return HttpClient::transfersCancelled() || (settings->cancelled && settings->cancelled->load()) ? 1 : 0;
    }

    struct Transfer {
        size_t limit { 0 };
        HttpClient::Body body;
        bool tooLarge { false };
        bool noStore { false };
        bool redirect { false }; // the response being read is a redirect
    };

    size_t writeBody(char* data, size_t size, size_t count, void* context)
    {
        auto* transfer = static_cast<Transfer*>(context);
        size_t bytes = size * count;
        if (transfer->body.size() + bytes > transfer->limit) {
            transfer->tooLarge = true;
            return 0; // stops the transfer
        }
        transfer->body.insert(transfer->body.end(), data, data + bytes);
        return bytes;
    }

    size_t readHeader(char* data, size_t size, size_t count, void* context)
    {
        auto* transfer = static_cast<Transfer*>(context);
        std::string_view line(data, size * count);
        // Each response of a redirect chain starts afresh; the last one counts.
        if (line.rfind("HTTP/", 0) == 0) {
            transfer->noStore = false;
            auto space = line.find(' ');
            transfer->redirect = space != std::string_view::npos && line.substr(space + 1, 1) == "3";
        }
        if (HttpClient::forbidsStoring(line))
            transfer->noStore = true;
        // A body declared above the cap is refused before a byte of it is read (a redirect's own
        // body is not the answer's).
        if (!transfer->redirect && HttpClient::declaresBodyAbove(line, transfer->limit)) {
            transfer->tooLarge = true;
            return 0; // stops the transfer
        }
        return size * count;
    }

    // Hands the storage's cookies to the handle, and after the transfer takes back what the site
    // set, changed or expired.
    void sendCookies(CURL* curl, const std::vector<HTTPCookie>& cookies)
    {
        libcurl().easy_setopt(curl, CURLOPT_COOKIEFILE, "");
        for (auto& cookie : cookies)
            libcurl().easy_setopt(curl, CURLOPT_COOKIELIST, cookie.netscapeLine().c_str());
    }

    void takeCookies(CURL* curl, const std::vector<HTTPCookie>& sent)
    {
        struct curl_slist* list = nullptr;
        if (libcurl().easy_getinfo(curl, CURLINFO_COOKIELIST, &list) != CURLE_OK)
            return;
        auto& storage = HTTPCookieStorage::sharedHTTPCookieStorage();
        std::vector<HTTPCookie> received;
        for (auto* item = list; item; item = item->next) {
            HTTPCookie cookie;
            if (HTTPCookie::fromNetscapeLine(item->data, cookie))
                received.push_back(std::move(cookie));
        }
        libcurl().slist_free_all(list);
        for (auto& cookie : sent) {
            bool kept = std::any_of(received.begin(), received.end(), [&](const HTTPCookie& other) { return other.sameIdentity(cookie); });
            if (!kept)
                storage.deleteCookie(cookie);
        }
        // libcurl may still list a cookie the site has just expired.
        auto now = static_cast<std::int64_t>(std::time(nullptr));
        for (auto& cookie : received) {
            if (cookie.expiresDate != 0 && cookie.expiresDate <= now)
                storage.deleteCookie(cookie);
            else
                storage.setCookie(cookie);
        }
    }

    HttpTransferOutcome perform(const HttpTransfer& settings)
    {
        const std::string& address = settings.url;
        if (HttpClient::transfersCancelled() || (settings.cancelled && settings.cancelled->load()))
            return HTTPError { HTTPError::Kind::Network, 0, "transfers were cancelled" };
        if (!loadLibcurl())
            return HTTPError { HTTPError::Kind::Network, 0, "libcurl cannot be loaded" };
        CURL* curl = libcurl().easy_init();
        if (!curl)
            return HTTPError { HTTPError::Kind::Network, 0, "cannot create a transfer" };

        Transfer transfer;
        transfer.limit = settings.maximumBodySize;
        char errorText[CURL_ERROR_SIZE] = {};
        struct curl_slist* headers = nullptr;
        headers = libcurl().slist_append(headers, ("Accept-Language: " + HttpClient::defaultAcceptLanguage()).c_str());

        const std::string userAgent = HttpClient::defaultUserAgent();
        libcurl().easy_setopt(curl, CURLOPT_URL, address.c_str());
        libcurl().easy_setopt(curl, CURLOPT_HTTPGET, 1L);
        libcurl().easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        libcurl().easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        libcurl().easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        libcurl().easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
        libcurl().easy_setopt(curl, CURLOPT_USERAGENT, userAgent.c_str());
        libcurl().easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        libcurl().easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
        libcurl().easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(settings.timeout * 1000));
        libcurl().easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connectTimeout * 1000));
        libcurl().easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        libcurl().easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        libcurl().easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        libcurl().easy_setopt(curl, CURLOPT_WRITEFUNCTION, &writeBody);
        libcurl().easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
        libcurl().easy_setopt(curl, CURLOPT_HEADERFUNCTION, &readHeader);
        libcurl().easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
        libcurl().easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
        libcurl().easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &checkCancelled);
        libcurl().easy_setopt(curl, CURLOPT_XFERINFODATA, &settings);
        libcurl().easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        auto sent = HTTPCookieStorage::sharedHTTPCookieStorage().cookies();
        sendCookies(curl, sent);

        CURLcode code = libcurl().easy_perform(curl);

        HTTPURLResponse response;
        libcurl().easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.statusCode);
        if (char* url = nullptr; libcurl().easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url)
            response.url = url;
        if (char* type = nullptr; libcurl().easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
            response.contentType = type;
        if (code == CURLE_OK || code == CURLE_WRITE_ERROR)
            takeCookies(curl, sent);
        libcurl().slist_free_all(headers);
        libcurl().easy_cleanup(curl);

        auto failure = [&](HTTPError::Kind kind, std::string message) {
            return HTTPError { kind, response.statusCode, std::move(message) };
        };
        if (transfer.tooLarge)
            return failure(HTTPError::Kind::TooLarge, "response body larger than " + std::to_string(settings.maximumBodySize) + " bytes");
        if (code == CURLE_ABORTED_BY_CALLBACK)
            return failure(HTTPError::Kind::Network, "the transfer was cancelled");
        if (code == CURLE_OPERATION_TIMEDOUT)
            return failure(HTTPError::Kind::TimedOut, errorText[0] ? errorText : libcurl().easy_strerror(code));
        if (code == CURLE_URL_MALFORMAT || code == CURLE_UNSUPPORTED_PROTOCOL)
            return failure(HTTPError::Kind::InvalidURL, errorText[0] ? errorText : libcurl().easy_strerror(code));
        if (code != CURLE_OK)
            return failure(HTTPError::Kind::Network, errorText[0] ? errorText : libcurl().easy_strerror(code));
        return HttpTransferResult { std::move(response), std::move(transfer.body), transfer.noStore };
    }

} // namespace

void CurlHttpTransport::send(HttpTransfer transfer, Completion completion)
{
    // libcurl's global set-up also sets up OpenSSL, which registers its clean-up to run at exit.
    // Set up on a worker, an exit that came during it tore OpenSSL down under the worker, which
    // then never ended, and the exit waited for it forever. So the caller (the main thread) sets
    // it up, once, before the first transfer goes to a worker.
    loadLibcurl();
    GlobalQueue::async([transfer = std::move(transfer), completion = std::move(completion)]() mutable {
        auto outcome = std::make_shared<HttpTransferOutcome>(perform(transfer));
        MainQueue::async([outcome, completion = std::move(completion)] { completion(std::move(*outcome)); });
    });
}

HttpTransferOutcome CurlHttpTransport::sendSynchronously(const HttpTransfer& transfer)
{
    return perform(transfer);
}

std::string CurlHttpTransport::productToken() const
{
    return loadLibcurl() ? std::string("libcurl/") + libcurl().version_info(CURLVERSION_NOW)->version : std::string("libcurl");
}

void installCurlTransports()
{
    HttpTransport::install(std::make_shared<CurlHttpTransport>());
    URLSession::setSharedSession(makeCurlURLSession());
}

} // namespace gtkbackend
