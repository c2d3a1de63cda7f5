/*
 * Runs the client's GETs and one-off reads through whichever HttpTransport is installed, then
 * passes each outcome through accept() before it reaches a callback. accept() enforces status and
 * content-type rules and puts each accepted answer in the shared URL cache. data: addresses are
 * decoded here without any transport. Process-wide state lives in function-local statics: a
 * one-way cancel flag, the default time-out new clients copy, and the installed transport, which
 * is guarded by a mutex.
 */
#include "base/HttpClient.h"

#include "base/HttpTransport.h"
#include "base/Log.h"
#include "base/RunLoop.h"
#include "base/URL.h"
#include "base/URLCache.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cctype>
#include <cstdlib>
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
        // Returns a narrowed view, not a copy, so the result is only valid while the caller's text
        // is.
        while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
            text.remove_prefix(1);
        while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
            text.remove_suffix(1);
        return text;
    }

    std::atomic<bool>& cancelled()
    {
        // Once set, this flag stays set: nothing in this code clears it, so cancellation lasts for
        // the rest of the process.
        static std::atomic<bool> flag { false };
        return flag;
    }

    std::atomic<double>& defaultTimeoutSlot()
    {
        // Atomic because every new HttpClient reads it in its member initializers, possibly while
        // another thread calls setDefaultTimeout.
        static std::atomic<double> seconds { HttpClient::defaultTimeoutInterval };
        return seconds;
    }

    using Outcome = std::variant<std::pair<HTTPURLResponse, HttpClient::Body>, HTTPError>;

    // The client's rules over what the transport brought back: a status outside 200 to 299 or
    // (unless any type will do) an unaccepted content type is a failure; an accepted answer goes
    // to the shared cache unless the site forbade storing it.
    Outcome accept(HttpTransferOutcome outcome, bool anyContentType)
    {
        // A transport failure passes through unchanged; the checks below apply only to an answer
        // the server actually gave.
        if (auto* error = std::get_if<HTTPError>(&outcome))
            return std::move(*error);
        auto& result = std::get<HttpTransferResult>(outcome);
        auto& response = result.response;
        // A 304 or 404, for example, becomes a Status error that keeps the code, so callers can
        // tell the two apart.
        if (response.statusCode < 200 || response.statusCode > 299)
            return HTTPError { HTTPError::Kind::Status, response.statusCode, "unacceptable status " + std::to_string(response.statusCode) };
        if (!anyContentType && !HttpClient::isAcceptableContentType(response.contentType))
            return HTTPError { HTTPError::Kind::ContentType, response.statusCode, "unacceptable content type \"" + response.contentType + "\"" };
        // The store happens on whatever thread runs accept(): the caller's thread for a
        // synchronous read, the completion's thread for send().
        if (!result.noStore)
            URLCache::sharedURLCache().storeCachedResponse({ response.url, response.statusCode, response.contentType, result.body });
        return std::make_pair(std::move(response), std::move(result.body));
    }

    HTTPError cancelledError()
    {
        return HTTPError { HTTPError::Kind::Network, 0, "transfers were cancelled" };
    }

    // Stands in while no backend installed a transport: nothing leaves the process.
    class NoTransport final : public HttpTransport {
    public:
        void send(HttpTransfer transfer, Completion completion) override
        {
            // The error is computed at once, but the completion is posted to the main queue, so it
            // never runs before send() returns.
            MainQueue::async([outcome = sendSynchronously(transfer), completion = std::move(completion)]() mutable { completion(std::move(outcome)); });
        }
        HttpTransferOutcome sendSynchronously(const HttpTransfer&) override { return HTTPError { HTTPError::Kind::Network, 0, "no HTTP transport installed" }; }
        std::string productToken() const override { return "none"; }
    };

    std::mutex& transportMutex()
    {
        static std::mutex mutex;
        return mutex;
    }

    std::shared_ptr<HttpTransport>& transportSlot()
    {
        // Starts as a NoTransport, and install(nullptr) restores one, so current() never hands out
        // a null transport.
        static std::shared_ptr<HttpTransport> transport = std::make_shared<NoTransport>();
        return transport;
    }

} // namespace

std::optional<HttpClient::Body> HttpClient::decodeDataURL(std::string_view address, size_t maximumBytes)
{
    constexpr std::string_view scheme = "data:";
    // The scheme is compared case-insensitively, so "DATA:" is accepted too.
    if (address.size() < scheme.size() || lowercase(address.substr(0, scheme.size())) != scheme)
        return std::nullopt;
    address.remove_prefix(scheme.size());
    auto comma = address.find(',');
    if (comma == std::string_view::npos)
        return std::nullopt;
    std::string header = lowercase(address.substr(0, comma));
    std::string_view payload = address.substr(comma + 1);
    constexpr std::string_view base64Marker = ";base64";
    // Base64 is used only when the header ends with ";base64". "data:;base64,QQ==" is base64;
    // "data:text/plain;base64;x,QQ==" is not.
    bool base64 = header.size() >= base64Marker.size() && header.compare(header.size() - base64Marker.size(), base64Marker.size(), base64Marker) == 0;

    // Percent-decoding first: a base64 payload may be percent-encoded as well.
    Body raw;
    for (size_t i = 0; i < payload.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(payload[i]);
        // Only a '%' followed by two hex digits is decoded. A lone or malformed '%' is kept as a
        // literal byte.
        if (c == '%' && i + 2 < payload.size() && URL::hexDigitValue(payload[i + 1]) >= 0 && URL::hexDigitValue(payload[i + 2]) >= 0) {
            c = static_cast<unsigned char>(URL::hexDigitValue(payload[i + 1]) * 16 + URL::hexDigitValue(payload[i + 2]));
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
    // Collects up to four sextets (24 bits); count tells how many are held.
    std::uint32_t bits = 0;
    int count = 0;
    bool padding = false;
    for (unsigned char c : raw) {
        if (std::isspace(c))
            continue;
        // After the first '=', only white space and more '=' may follow, and a letter after
        // padding fails. Padding itself is optional: "QQ" decodes the same as "QQ==".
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
    // A single leftover sextet holds only 6 bits, less than one byte, so the payload is malformed.
    if (count == 1)
        return std::nullopt;
    // Two sextets hold 12 bits, and the byte is their top 8. For "QQ": bits = 16 << 6 | 16 = 1040,
    // and 1040 >> 4 = 65.
    if (count == 2)
        bytes.push_back(static_cast<std::uint8_t>(bits >> 4));
    if (count == 3) {
        bytes.push_back(static_cast<std::uint8_t>(bits >> 10));
        bytes.push_back(static_cast<std::uint8_t>(bits >> 2));
    }
    // The raw-length cap was only an estimate; this check enforces the real limit on the decoded
    // bytes.
    if (bytes.size() > maximumBytes)
        return std::nullopt;
    return bytes;
}

HttpClient::DataOutcome HttpClient::readDataAtURL(const std::string& address, double timeout, size_t maximumBytes)
{
    // The scheme is the text before the first ':'. With no ':', the whole address is taken,
    // matches no scheme and is refused.
    auto scheme = lowercase(std::string_view(address).substr(0, address.find(':')));
    if (scheme == "data") {
        if (auto bytes = decodeDataURL(address, maximumBytes))
            return std::move(*bytes);
        return HTTPError { HTTPError::Kind::InvalidURL, 0, "malformed or too large data address" };
    }
    // Only the network: the transport itself refuses every other scheme (file, ftp, ...).
    if (scheme != "http" && scheme != "https")
        return HTTPError { HTTPError::Kind::InvalidURL, 0, "unsupported address scheme" };
    if (cancelled())
        return cancelledError();
    // The one timeout fills both slots that GET fills with its whole and connect time-outs. true
    // lets any content type through, and no cancel flag is passed.
    auto outcome = accept(HttpTransport::current()->sendSynchronously({ address, timeout, timeout, maximumBytes, nullptr }), true);
    if (auto* result = std::get_if<0>(&outcome))
        return std::move(result->second);
    return std::get<HTTPError>(std::move(outcome));
}

void HttpClient::readDataAtURL(const std::string& address, double timeout, size_t maximumBytes, DataCompletion completion,
    std::shared_ptr<const std::atomic<bool>> cancelFlag)
{
    // Wrapping the completion lets callers pass an empty one: the outcome is then dropped.
    auto finish = [completion = std::move(completion)](DataOutcome outcome) mutable {
        if (completion)
            completion(std::move(outcome));
    };
    auto scheme = lowercase(std::string_view(address).substr(0, address.find(':')));
    // Every non-http(s) address goes to a worker, unsupported ones included; their error comes
    // from the synchronous overload, so the completion never runs on the caller's stack.
    if (scheme != "http" && scheme != "https") {
        // A data: address may carry megabytes to decode: that is a worker's job as well.
        GlobalQueue::async([address, timeout, maximumBytes, finish = std::move(finish)]() mutable {
            auto outcome = std::make_shared<DataOutcome>(readDataAtURL(address, timeout, maximumBytes));
            MainQueue::async([outcome, finish = std::move(finish)]() mutable { finish(std::move(*outcome)); });
        });
        return;
    }
    if (transfersCancelled()) {
        MainQueue::async([finish = std::move(finish)]() mutable { finish(cancelledError()); });
        return;
    }
    // Only this overload attaches a cancel flag to the transfer.
    HttpTransfer transfer { address, timeout, timeout, maximumBytes, std::move(cancelFlag) };
    HttpTransport::current()->send(std::move(transfer), [finish = std::move(finish)](HttpTransferOutcome outcome) mutable {
        auto accepted = accept(std::move(outcome), true);
        if (auto* result = std::get_if<0>(&accepted))
            finish(std::move(result->second));
        else
            finish(std::get<HTTPError>(std::move(accepted)));
    });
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
    // Exactly one of success or failure runs, and either may be empty.
    auto finish = [success = std::move(success), failure = std::move(failure)](Outcome outcome) {
        if (auto* result = std::get_if<0>(&outcome)) {
            if (success)
                success(result->first, result->second);
            return;
        }
        if (failure)
            failure(std::get<HTTPError>(outcome));
    };
    // Even a refusal is posted to the main queue rather than called here, matching the
    // asynchronous path.
    if (cancelled()) {
        MainQueue::async([finish = std::move(finish)] { finish(cancelledError()); });
        return;
    }
    // The client's settings are copied into the transfer now, and the completion captures only
    // finish, not this, so the client may be destroyed while the request runs. false makes
    // accept() enforce the content type.
    HttpTransport::current()->send({ address, m_timeoutInterval, m_connectTimeoutInterval, m_maximumBodySize, nullptr },
        [finish = std::move(finish)](HttpTransferOutcome outcome) { finish(accept(std::move(outcome), false)); });
}

double HttpClient::defaultTimeout()
{
    return defaultTimeoutSlot().load();
}

void HttpClient::setDefaultTimeout(double seconds)
{
    // setDefaultTimeout(0) or setDefaultTimeout(-5) restores 60. Only clients made afterwards see
    // the change.
    defaultTimeoutSlot() = seconds > 0 ? seconds : defaultTimeoutInterval;
}

std::shared_ptr<HttpTransport> HttpTransport::current()
{
    std::lock_guard lock(transportMutex());
    // Returns a copy of the pointer, so a transport replaced by install() stays alive for any
    // caller already holding it.
    return transportSlot();
}

void HttpTransport::install(std::shared_ptr<HttpTransport> transport)
{
    std::lock_guard lock(transportMutex());
    transportSlot() = transport ? std::move(transport) : std::make_shared<NoTransport>();
}

void HttpClient::cancelAllTransfers()
{
    cancelled() = true;
}

bool HttpClient::transfersCancelled()
{
    return cancelled();
}

std::string HttpClient::defaultUserAgent()
{
    return "siteshell/1.0 " + HttpTransport::current()->productToken();
}

bool HttpClient::forbidsStoring(std::string_view line)
{
    auto colon = line.find(':');
    // The name is trimmed and compared case-insensitively, and the value is searched anywhere:
    // "Cache-Control: private, NO-STORE" forbids storing.
    return colon != std::string_view::npos && lowercase(trimmed(line.substr(0, colon))) == "cache-control"
        && lowercase(line.substr(colon + 1)).find("no-store") != std::string::npos;
}

bool HttpClient::declaresBodyAbove(std::string_view line, size_t maximumBytes)
{
    auto colon = line.find(':');
    if (colon == std::string_view::npos || lowercase(trimmed(line.substr(0, colon))) != "content-length")
        return false;
    auto value = trimmed(line.substr(colon + 1));
    std::uint64_t declared = 0;
    // from_chars takes plain digits only. An empty value, "+5" or "12abc" declares nothing and
    // yields false, while a value too large for 64 bits counts as above any cap.
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), declared);
    if (error == std::errc::result_out_of_range)
        return true;
    return error == std::errc() && end == value.data() + value.size() && declared > maximumBytes;
}

std::string HttpClient::acceptLanguageForLocale(std::string_view locale)
{
    // "zh_CN.UTF-8@euro" -> "zh-CN"; "C" and "POSIX" name no language.
    std::string tag(locale.substr(0, locale.find_first_of(".@")));
    std::replace(tag.begin(), tag.end(), '_', '-');
    // "en" gets no second entry, avoiding "en, en;q=0.9". "en_US" still yields "en-US, en;q=0.9".
    if (tag.empty() || tag == "C" || tag == "POSIX" || tag == "en")
        return "en";
    return tag + ", en;q=0.9";
}

const std::string& HttpClient::defaultAcceptLanguage()
{
    // Computed once, on the first call; later changes to the environment are not seen. The first
    // non-empty variable of LC_ALL, LC_MESSAGES and LANG wins.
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
    // "Text/HTML; charset=utf-8" reduces to "text/html" and is accepted. An empty header reduces
    // to "" and is refused.
    std::string mediaType = lowercase(trimmed(contentType.substr(0, contentType.find(';'))));
    return std::find(std::begin(accepted), std::end(accepted), mediaType) != std::end(accepted);
}

} // namespace base
