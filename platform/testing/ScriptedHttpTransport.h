#pragma once

// The test backend's HTTP transport: answers each GET as the test scripted it for the address,
// on the manual clock. A reply arrives after its delay; a reply that never comes, or comes no
// sooner than the request's time-out, ends in a TimedOut error when the clock reaches the
// time-out, so a test waits out a minute by advancing the clock. A read on the calling thread
// cannot wait for the clock: it gets its reply, or its time-out, at once. Every request is
// recorded; an address without a script fails as a server that cannot be reached. A transfer
// cancelled before its reply is due ends with a Network error when the reply would have come.
#include "base/HttpTransport.h"

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace testbackend {

struct HttpReply {
    long status { 200 };
    std::string contentType { "text/plain" };
    std::string body;
    double delay { 0 }; // seconds on the manual clock
    std::optional<base::HTTPError::Kind> error; // fails so instead (Network, InvalidURL, ...)
    bool answers { true }; // false: nothing comes back at all
    bool noStore { false }; // the answer forbids storing it

    static HttpReply text(std::string body, std::string contentType = "text/plain", long status = 200);
    static HttpReply failure(base::HTTPError::Kind);
    static HttpReply silence();
    HttpReply after(double seconds) const;
};

class ScriptedHttpTransport final : public base::HttpTransport {
public:
    // Installs a fresh transport as the process's and returns it.
    static std::shared_ptr<ScriptedHttpTransport> install();

    // Adds a reply for the address. Requests take the replies in order; the last one stays for
    // every later request.
    void script(const std::string& url, HttpReply);

    std::vector<base::HttpTransfer> requests() const;
    size_t requestCount(const std::string& url) const;

    void send(base::HttpTransfer, Completion) override;
    base::HttpTransferOutcome sendSynchronously(const base::HttpTransfer&) override;
    std::string productToken() const override { return "scripted/1"; }

private:
    // The reply for a new request, and when it arrives (seconds from now).
    std::pair<base::HttpTransferOutcome, double> take(const base::HttpTransfer&);

    mutable std::mutex m_mutex;
    std::map<std::string, std::deque<HttpReply>> m_scripts;
    std::vector<base::HttpTransfer> m_requests;
};

} // namespace testbackend
