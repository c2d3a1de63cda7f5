#pragma once

// How the HTTP client's GETs reach a server, behind an interface like the other platform pieces:
// the desktop backend installs a libcurl transport, the test backend a scripted one on the
// manual clock. A transport only moves bytes within the limits it is given (time-outs, body
// cap, http and https only) and keeps the cookies; HttpClient applies the acceptance rules
// (status, content type), the shared URL cache and the process-wide cancellation.
#include "base/HttpClient.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <variant>

namespace base {

struct HttpTransfer {
    std::string url;
    double timeout { HttpClient::defaultTimeoutInterval }; // the whole transfer, seconds
    double connectTimeout { HttpClient::defaultTimeoutInterval };
    size_t maximumBodySize { HttpClient::defaultMaximumBodySize };
    // Set by the one who asked when the answer is no longer wanted: the transfer ends early
    // (a Network error) instead of running to its time-out.
    std::shared_ptr<const std::atomic<bool>> cancelled;
};

struct HttpTransferResult {
    HTTPURLResponse response;
    HttpClient::Body body;
    bool noStore { false }; // the last response of the chain forbade storing it
};

// The response as the server sent it, whatever its status and type, or why none arrived
// (InvalidURL, Network, TimedOut, TooLarge).
using HttpTransferOutcome = std::variant<HttpTransferResult, HTTPError>;

class HttpTransport {
public:
    using Completion = std::function<void(HttpTransferOutcome)>;

    virtual ~HttpTransport() = default;

    // The installed transport. Without one every transfer fails with a Network error.
    static std::shared_ptr<HttpTransport> current();
    // Installs a transport (null: none). Safe from any thread; running transfers keep theirs.
    static void install(std::shared_ptr<HttpTransport>);

    // Sends a GET; the completion runs once, on the main queue.
    virtual void send(HttpTransfer, Completion) = 0;
    // Sends a GET on the calling thread and waits for its outcome (at most its time-out).
    virtual HttpTransferOutcome sendSynchronously(const HttpTransfer&) = 0;
    // The product token that follows the app's own in the client's user agent ("libcurl/8.5.0").
    virtual std::string productToken() const = 0;
};

} // namespace base
