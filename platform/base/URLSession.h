#pragma once

// The shared URL session: data tasks for requests of any method with headers and a body, run
// on a background worker. Only http and https are spoken, for the request and for every
// redirect. The completion runs on the worker that ran the task, once, also when the task is
// cancelled (with an error then). The desktop backend installs a session over libcurl, tests
// one of their own; without one every task fails.
#include "base/HTTPCookieStorage.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace base {

struct URLSessionRequest {
    std::string url;
    std::string method { "GET" };
    std::vector<std::pair<std::string, std::string>> headers {};
    std::optional<std::vector<std::uint8_t>> body {};
    double timeoutInterval { 60 };
    // A cookie jar of the request's own, when given: its cookies go with the request and with
    // each redirect as their domain and path say, and the cookies the answers set (along the
    // redirects too) are added to it. The jar after the transfer is the response's `cookies`.
    std::optional<std::vector<HTTPCookie>> cookies {};
};

struct URLSessionResponse {
    std::string url; // after redirects
    long statusCode { 0 };
    std::vector<std::pair<std::string, std::string>> headers {};
    std::string MIMEType;
    std::string textEncodingName;
    // The request's cookie jar after the transfer (empty when the request had none).
    std::vector<HTTPCookie> cookies {};
};

struct URLSessionError {
    // The platform's URL error codes, as a load's error reports them.
    enum Code : int { unknown = -1,
        cancelled = -999,
        timedOut = -1001,
        unsupportedURL = -1002,
        cannotConnectToHost = -1004 };
    int code { 0 };
    std::string message;
};

using DataTaskCompletion = std::function<void(const std::optional<URLSessionResponse>&, const std::vector<std::uint8_t>& data, const std::optional<URLSessionError>&)>;

class URLSessionDataTask {
public:
    virtual ~URLSessionDataTask() = default;
    virtual void resume() = 0;
    virtual void cancel() = 0;
};

class URLSession {
public:
    virtual ~URLSession() = default;
    static URLSession& sharedSession();
    // Replaces the shared session (null: none, every task fails).
    static void setSharedSession(std::shared_ptr<URLSession>);

    virtual std::shared_ptr<URLSessionDataTask> dataTaskWithRequest(URLSessionRequest, DataTaskCompletion) = 0;
};

} // namespace base
