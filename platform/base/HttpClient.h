#pragma once

// The HTTP client of the system: a GET of an address whose response body is handed back as raw
// bytes. It accepts exactly the content types "text/plain", "text/html", "application/json",
// "text/json" and "text/javascript" (the media type, without parameters, compared without
// regard to case); a status outside 200 to 299, another type or no type is a failure.
//
// The request goes through the installed transport (base/HttpTransport.h: libcurl on a
// background worker on the desktop, a scripted one in tests) and both callbacks arrive on the
// main queue. It carries the client's own default headers, not the user agent the app composes for
// its web pages:
//   User-Agent:      "siteshell/1.0 libcurl/<version>" (the transport names itself)
//   Accept-Language: the process locale's language ("zh-CN" for LANG=zh_CN.UTF-8), then "en"
//                    at a lower weight; "en" alone when no locale is set.
// It sends and stores cookies through the shared HTTP cookie storage, keeps successful
// responses in the shared URL cache (unless the site forbids storing them), follows redirects
// only to http and https addresses, verifies TLS peers, gives up after its time-outs and refuses
// bodies above its size cap.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace base {

struct HTTPURLResponse {
    std::string url; // the address answered, after redirects
    long statusCode { 0 };
    std::string contentType; // the Content-Type header as sent
};

struct HTTPError {
    enum class Kind { InvalidURL,
        Network,
        TimedOut,
        TooLarge,
        Status,
        ContentType };
    Kind kind { Kind::Network };
    long statusCode { 0 }; // when the server answered
    std::string message;
};

class HttpClient {
public:
    using Body = std::vector<std::uint8_t>;
    using Success = std::function<void(const HTTPURLResponse&, const Body&)>;
    using Failure = std::function<void(const HTTPError&)>;

    // A new client with the default settings below.
    static std::shared_ptr<HttpClient> make() { return std::make_shared<HttpClient>(); }

    // Sends a GET of `address` (no parameters). Exactly one of the callbacks runs, on the main
    // queue. The request does not depend on the client object staying alive.
    void GET(const std::string& address, Success, Failure) const;

    // Whole-request and connection time-outs, in seconds; a new client starts with the
    // default time-out for both.
    double timeoutInterval() const { return m_timeoutInterval; }
    void setTimeoutInterval(double seconds) { m_timeoutInterval = seconds; }
    double connectTimeoutInterval() const { return m_connectTimeoutInterval; }
    void setConnectTimeoutInterval(double seconds) { m_connectTimeoutInterval = seconds; }
    // The largest body accepted, in bytes.
    size_t maximumBodySize() const { return m_maximumBodySize; }
    void setMaximumBodySize(size_t bytes) { m_maximumBodySize = bytes; }

    static constexpr double defaultTimeoutInterval = 60;
    // The time-out new clients start with: defaultTimeoutInterval unless a test shortened it
    // (a value of 0 or below restores it).
    static double defaultTimeout();
    static void setDefaultTimeout(double seconds);
    static constexpr size_t defaultMaximumBodySize = 16 << 20;

    // The bytes at an address, read at once on the calling thread: http and https through the
    // same transfer as GET but with any content type, or the bytes a data: address carries.
    // Nothing else is read (no file addresses: an address may come from web content). Nothing
    // on any failure, a body above `maximumBytes` included. The caller waits for the read, at
    // most `timeout` seconds.
    static std::optional<Body> dataWithContentsOfURL(const std::string& address, double timeout = 15,
        size_t maximumBytes = defaultMaximumBodySize);
    // The same, with the reason of a failure.
    using DataOutcome = std::variant<Body, HTTPError>;
    static DataOutcome readDataAtURL(const std::string& address, double timeout, size_t maximumBytes);
    // The same read without waiting: the transfer runs on the transport's worker (a data:
    // address is decoded on a worker too) and the outcome comes back on the main queue. Setting
    // `cancelled` ends the transfer early; the completion still runs, with a Network error.
    using DataCompletion = std::function<void(DataOutcome)>;
    static void readDataAtURL(const std::string& address, double timeout, size_t maximumBytes, DataCompletion,
        std::shared_ptr<const std::atomic<bool>> cancelled = nullptr);

    // The bytes of a data: address ("data:[type][;base64],payload", the payload percent-encoded
    // or base64), nothing when it is not one, is malformed or holds more than `maximumBytes`.
    static std::optional<Body> decodeDataURL(std::string_view address, size_t maximumBytes);

    // Ends every running transfer at once (each fails with a Network error) and makes later ones fail at their start: the process is leaving, and no
    // worker may keep it waiting for a slow server.
    static void cancelAllTransfers();
    static bool transfersCancelled();

    // "siteshell/1.0" and the transport's product token ("libcurl/8.5.0").
    static std::string defaultUserAgent();
    static const std::string& defaultAcceptLanguage();
    // Whether a Content-Type header names one of the accepted media types.
    static bool isAcceptableContentType(std::string_view contentType);
    // Whether a response header line forbids storing the response ("Cache-Control: no-store").
    static bool forbidsStoring(std::string_view headerLine);
    // Whether a response header line declares a body above the cap ("Content-Length"): the
    // transfer then stops before reading any of it.
    static bool declaresBodyAbove(std::string_view headerLine, size_t maximumBytes);
    // The Accept-Language value for a locale name such as "zh_CN.UTF-8" (empty: "en").
    static std::string acceptLanguageForLocale(std::string_view locale);

private:
    double m_timeoutInterval { defaultTimeout() };
    double m_connectTimeoutInterval { defaultTimeout() };
    size_t m_maximumBodySize { defaultMaximumBodySize };
};

} // namespace base
