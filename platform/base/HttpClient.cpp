#include "base/HttpClient.h"

#include "base/HTTPCookieStorage.h"
#include "base/Log.h"
#include "base/RunLoop.h"
#include "base/URLCache.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <curl/curl.h>
#include <mutex>
#include <variant>

namespace base {

namespace {

std::string lowercase(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

std::atomic<bool>& cancelled()
{
    static std::atomic<bool> flag { false };
    return flag;
}

// libcurl calls this often during a transfer, at least once a second even while no byte
// arrives; a non-zero answer ends the transfer.
int checkCancelled(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return cancelled().load() ? 1 : 0;
}

void initialiseCurlOnce()
{
    // Not thread-safe in libcurl: done once, before the first worker runs.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Settings {
    double timeout;
    double connectTimeout;
    size_t maximumBodySize;
    bool anyContentType { false };
};

struct Transfer {
    size_t limit { 0 };
    HttpClient::Body body;
    bool tooLarge { false };
    bool noStore { false };
};

size_t writeBody(char* data, size_t size, size_t count, void* context)
{
    auto* transfer = static_cast<Transfer*>(context);
    size_t bytes = size * count;
    if (transfer->body.size() + bytes > transfer->limit) {
        transfer->tooLarge = true;
        return 0;   // stops the transfer
    }
    transfer->body.insert(transfer->body.end(), data, data + bytes);
    return bytes;
}

size_t readHeader(char* data, size_t size, size_t count, void* context)
{
    auto* transfer = static_cast<Transfer*>(context);
    std::string_view line(data, size * count);
    // Each response of a redirect chain starts afresh; the last one counts.
    if (line.rfind("HTTP/", 0) == 0)
        transfer->noStore = false;
    auto colon = line.find(':');
    if (colon != std::string_view::npos && lowercase(trimmed(line.substr(0, colon))) == "cache-control"
        && lowercase(line.substr(colon + 1)).find("no-store") != std::string::npos)
        transfer->noStore = true;
    return size * count;
}

using Outcome = std::variant<std::pair<HTTPURLResponse, HttpClient::Body>, HTTPError>;

// Hands the storage's cookies to the handle, and after the transfer takes back what the site
// set, changed or expired.
void sendCookies(CURL* curl, const std::vector<HTTPCookie>& cookies)
{
    curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
    for (auto& cookie : cookies)
        curl_easy_setopt(curl, CURLOPT_COOKIELIST, cookie.netscapeLine().c_str());
}

void takeCookies(CURL* curl, const std::vector<HTTPCookie>& sent)
{
    struct curl_slist* list = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_COOKIELIST, &list) != CURLE_OK)
        return;
    auto& storage = HTTPCookieStorage::sharedHTTPCookieStorage();
    std::vector<HTTPCookie> received;
    for (auto* item = list; item; item = item->next) {
        HTTPCookie cookie;
        if (HTTPCookie::fromNetscapeLine(item->data, cookie))
            received.push_back(std::move(cookie));
    }
    curl_slist_free_all(list);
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

Outcome perform(const std::string& address, const Settings& settings)
{
    if (cancelled())
        return HTTPError { HTTPError::Kind::Network, 0, "transfers were cancelled" };
    CURL* curl = curl_easy_init();
    if (!curl)
        return HTTPError { HTTPError::Kind::Network, 0, "cannot create a transfer" };

    Transfer transfer;
    transfer.limit = settings.maximumBodySize;
    char errorText[CURL_ERROR_SIZE] = { };
    struct curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, ("Accept-Language: " + HttpClient::defaultAcceptLanguage()).c_str());

    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, HttpClient::defaultUserAgent().c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(settings.timeout * 1000));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connectTimeout * 1000));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &writeBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &readHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &checkCancelled);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    auto sent = HTTPCookieStorage::sharedHTTPCookieStorage().cookies();
    sendCookies(curl, sent);

    CURLcode code = curl_easy_perform(curl);

    HTTPURLResponse response;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.statusCode);
    if (char* url = nullptr; curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url)
        response.url = url;
    if (char* type = nullptr; curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
        response.contentType = type;
    if (code == CURLE_OK || code == CURLE_WRITE_ERROR)
        takeCookies(curl, sent);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);

    auto failure = [&](HTTPError::Kind kind, std::string message) {
        return HTTPError { kind, response.statusCode, std::move(message) };
    };
    if (transfer.tooLarge)
        return failure(HTTPError::Kind::TooLarge, "response body larger than " + std::to_string(settings.maximumBodySize) + " bytes");
    if (code == CURLE_OPERATION_TIMEDOUT)
        return failure(HTTPError::Kind::TimedOut, errorText[0] ? errorText : curl_easy_strerror(code));
    if (code == CURLE_URL_MALFORMAT || code == CURLE_UNSUPPORTED_PROTOCOL)
        return failure(HTTPError::Kind::InvalidURL, errorText[0] ? errorText : curl_easy_strerror(code));
    if (code != CURLE_OK)
        return failure(HTTPError::Kind::Network, errorText[0] ? errorText : curl_easy_strerror(code));
    if (response.statusCode < 200 || response.statusCode > 299)
        return failure(HTTPError::Kind::Status, "unacceptable status " + std::to_string(response.statusCode));
    if (!settings.anyContentType && !HttpClient::isAcceptableContentType(response.contentType))
        return failure(HTTPError::Kind::ContentType, "unacceptable content type \"" + response.contentType + "\"");

    if (!transfer.noStore)
        URLCache::sharedURLCache().storeCachedResponse({ response.url, response.statusCode, response.contentType, transfer.body });
    return std::make_pair(std::move(response), std::move(transfer.body));
}

} // namespace

std::optional<HttpClient::Body> HttpClient::decodeDataURL(std::string_view address, size_t maximumBytes)
{
    constexpr std::string_view scheme = "data:";
    if (address.size() < scheme.size() || lowercase(address.substr(0, scheme.size())) != scheme)
        return std::nullopt;
    address.remove_prefix(scheme.size());
    auto comma = address.find(',');
    if (comma == std::string_view::npos)
        return std::nullopt;
    std::string header = lowercase(address.substr(0, comma));
    std::string_view payload = address.substr(comma + 1);
    constexpr std::string_view base64Marker = ";base64";
    bool base64 = header.size() >= base64Marker.size() && header.compare(header.size() - base64Marker.size(), base64Marker.size(), base64Marker) == 0;

    auto hexValue = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    // Percent-decoding first: a base64 payload may be percent-encoded as well.
    Body raw;
    for (size_t i = 0; i < payload.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(payload[i]);
        if (c == '%' && i + 2 < payload.size() && hexValue(payload[i + 1]) >= 0 && hexValue(payload[i + 2]) >= 0) {
            c = static_cast<unsigned char>(hexValue(payload[i + 1]) * 16 + hexValue(payload[i + 2]));
            i += 2;
        }
        raw.push_back(c);
        // A base64 text is a third longer than its bytes (plus padding and white space).
        if (raw.size() > (base64 ? maximumBytes / 3 * 4 + 4096 : maximumBytes))
            return std::nullopt;
    }
    if (!base64)
        return raw;

    auto sextet = [](unsigned char c) -> int {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 26;
        if (c >= '0' && c <= '9')
            return c - '0' + 52;
        if (c == '+' || c == '-')
            return 62;
        if (c == '/' || c == '_')
            return 63;
        return -1;
    };
    Body bytes;
    std::uint32_t bits = 0;
    int count = 0;
    bool padding = false;
    for (unsigned char c : raw) {
        if (std::isspace(c))
            continue;
        if (c == '=') {
            padding = true;
            continue;
        }
        int value = sextet(c);
        if (value < 0 || padding)
            return std::nullopt;
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        if (++count == 4) {
            bytes.push_back(static_cast<std::uint8_t>(bits >> 16));
            bytes.push_back(static_cast<std::uint8_t>(bits >> 8));
            bytes.push_back(static_cast<std::uint8_t>(bits));
            bits = 0;
            count = 0;
        }
    }
    if (count == 1)
        return std::nullopt;
    if (count == 2)
        bytes.push_back(static_cast<std::uint8_t>(bits >> 4));
    if (count == 3) {
        bytes.push_back(static_cast<std::uint8_t>(bits >> 10));
        bytes.push_back(static_cast<std::uint8_t>(bits >> 2));
    }
    if (bytes.size() > maximumBytes)
        return std::nullopt;
    return bytes;
}

HttpClient::DataOutcome HttpClient::readDataAtURL(const std::string& address, double timeout, size_t maximumBytes)
{
    auto scheme = lowercase(std::string_view(address).substr(0, address.find(':')));
    if (scheme == "data") {
        if (auto bytes = decodeDataURL(address, maximumBytes))
            return std::move(*bytes);
        return HTTPError { HTTPError::Kind::InvalidURL, 0, "malformed or too large data address" };
    }
    // Only the network: the transfer itself refuses every other scheme (file, ftp, ...).
    if (scheme != "http" && scheme != "https")
        return HTTPError { HTTPError::Kind::InvalidURL, 0, "unsupported address scheme" };
    initialiseCurlOnce();
    auto outcome = perform(address, Settings { timeout, timeout, maximumBytes, true });
    if (auto* result = std::get_if<0>(&outcome))
        return std::move(result->second);
    return std::get<HTTPError>(std::move(outcome));
}

std::optional<HttpClient::Body> HttpClient::dataWithContentsOfURL(const std::string& address, double timeout, size_t maximumBytes)
{
    auto outcome = readDataAtURL(address, timeout, maximumBytes);
    if (auto* body = std::get_if<Body>(&outcome))
        return std::move(*body);
    return std::nullopt;
}

void HttpClient::GET(const std::string& address, Success success, Failure failure) const
{
    initialiseCurlOnce();
    Settings settings { m_timeoutInterval, m_connectTimeoutInterval, m_maximumBodySize };
    GlobalQueue::async([address, settings, success = std::move(success), failure = std::move(failure)]() mutable {
        auto outcome = std::make_shared<Outcome>(perform(address, settings));
        MainQueue::async([outcome, success = std::move(success), failure = std::move(failure)] {
            if (auto* result = std::get_if<0>(outcome.get())) {
                if (success)
                    success(result->first, result->second);
                return;
            }
            auto& error = std::get<HTTPError>(*outcome);
            if (failure)
                failure(error);
        });
    });
}

void HttpClient::cancelAllTransfers()
{
    cancelled() = true;
}

bool HttpClient::transfersCancelled()
{
    return cancelled();
}

const std::string& HttpClient::defaultUserAgent()
{
    static const std::string agent = std::string("siteshell/1.0 libcurl/") + curl_version_info(CURLVERSION_NOW)->version;
    return agent;
}

std::string HttpClient::acceptLanguageForLocale(std::string_view locale)
{
    // "zh_CN.UTF-8@euro" -> "zh-CN"; "C" and "POSIX" name no language.
    std::string tag(locale.substr(0, locale.find_first_of(".@")));
    std::replace(tag.begin(), tag.end(), '_', '-');
    if (tag.empty() || tag == "C" || tag == "POSIX" || tag == "en")
        return "en";
    return tag + ", en;q=0.9";
}

const std::string& HttpClient::defaultAcceptLanguage()
{
    static const std::string language = [] {
        for (const char* name : { "LC_ALL", "LC_MESSAGES", "LANG" }) {
            const char* value = std::getenv(name);
            if (value && *value)
                return acceptLanguageForLocale(value);
        }
        return std::string("en");
    }();
    return language;
}

bool HttpClient::isAcceptableContentType(std::string_view contentType)
{
    static const std::string_view accepted[] = { "text/plain", "text/html", "application/json", "text/json", "text/javascript" };
    std::string mediaType = lowercase(trimmed(contentType.substr(0, contentType.find(';'))));
    return std::find(std::begin(accepted), std::end(accepted), mediaType) != std::end(accepted);
}

} // namespace base
