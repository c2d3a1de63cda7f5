#pragma once

// Requests of a custom URL scheme, as web views make them, answered by the app: the engine hands
// each request to the scheme's handler as a task; the handler answers with a response, the
// data and an end, or with an error. Every call on a task runs on the main loop.
#include "wk/WebView.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace wk {

struct URLResponse {
    std::string url;
    std::string MIMEType;
    long long expectedContentLength { -1 };
    std::string textEncodingName;
    int statusCode { 200 };
    HTTPHeaderFields allHeaderFields {};
};

class URLSchemeTask {
public:
    virtual ~URLSchemeTask() = default;
    virtual const URLRequest& request() const = 0;
    // The web view that made the request; null when it has gone.
    virtual std::shared_ptr<WebView> webView() const = 0;
    // A task ends once: after didFinish or didFailWithError, further calls do nothing. A task
    // dropped without an end fails.
    virtual void didReceiveResponse(const URLResponse&) = 0;
    virtual void didReceiveData(const std::vector<std::uint8_t>&) = 0;
    virtual void didFinish() = 0;
    virtual void didFailWithError(const Error&) = 0;
};

class URLSchemeHandler {
public:
    virtual ~URLSchemeHandler() = default;
    virtual void startURLSchemeTask(const std::shared_ptr<URLSchemeTask>&) = 0;
    // The web view no longer wants the answer (engines that can tell).
    virtual void stopURLSchemeTask(const std::shared_ptr<URLSchemeTask>&) { }
};

} // namespace wk
