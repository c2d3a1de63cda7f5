/*
 * Tests queue replies per address, and every request, sent or synchronous, goes through take,
 * which logs the transfer under the mutex and turns the front reply into an outcome plus a delay.
 * send posts the completion to the main run loop after that delay and checks the transfer's cancel
 * flag only when it fires. sendSynchronously drops the delay and returns the outcome at once.
 */
#include "testing/ScriptedHttpTransport.h"

#include "base/RunLoop.h"

namespace testbackend {

using base::HTTPError;

HttpReply HttpReply::text(std::string body, std::string contentType, long status)
{
    HttpReply reply;
    reply.body = std::move(body);
    reply.contentType = std::move(contentType);
    reply.status = status;
    return reply;
}

HttpReply HttpReply::failure(HTTPError::Kind kind)
{
    HttpReply reply;
    reply.error = kind;
    return reply;
}

HttpReply HttpReply::silence()
{
    HttpReply reply;
    reply.answers = false;
    return reply;
}

HttpReply HttpReply::after(double seconds) const
{
    // Works on a copy, so one base reply can be scripted again with different delays.
    HttpReply reply = *this;
    reply.delay = seconds;
    return reply;
}

std::shared_ptr<ScriptedHttpTransport> ScriptedHttpTransport::install()
{
    auto transport = std::make_shared<ScriptedHttpTransport>();
    base::HttpTransport::install(transport);
    return transport;
}

void ScriptedHttpTransport::script(const std::string& url, HttpReply reply)
{
    std::lock_guard lock(m_mutex);
    m_scripts[url].push_back(std::move(reply));
}

std::vector<base::HttpTransfer> ScriptedHttpTransport::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

size_t ScriptedHttpTransport::requestCount(const std::string& url) const
{
    std::lock_guard lock(m_mutex);
    size_t count = 0;
    for (auto& request : m_requests)
        count += request.url == url;
    return count;
}

std::pair<base::HttpTransferOutcome, double> ScriptedHttpTransport::take(const base::HttpTransfer& transfer)
{
    std::lock_guard lock(m_mutex);
    m_requests.push_back(transfer);
    auto script = m_scripts.find(transfer.url);
    // An address never scripted fails with a Network error and no delay.
    if (script == m_scripts.end() || script->second.empty())
        return { HTTPError { HTTPError::Kind::Network, 0, "Could not connect to server" }, 0 };
    HttpReply reply = script->second.front();
    // The last reply is never popped: scripting A then B yields A, B, B, B for successive
    // requests.
    if (script->second.size() > 1)
        script->second.pop_front();

    // Checked before the error and size cases: a 30-second delay with a 30-second time-out times
    // out, and the outcome is due at the time-out rather than the delay; silence always times out.
    if (!reply.answers || reply.delay >= transfer.timeout)
        return { HTTPError { HTTPError::Kind::TimedOut, 0, "Operation timed out" }, transfer.timeout };
    if (reply.error)
        return { HTTPError { *reply.error, 0, "scripted failure" }, reply.delay };
    // Compares the scripted body's length, so a 10-byte body with maximumBodySize 9 fails as
    // TooLarge while keeping the scripted status.
    if (reply.body.size() > transfer.maximumBodySize)
        return { HTTPError { HTTPError::Kind::TooLarge, reply.status, "response body larger than " + std::to_string(transfer.maximumBodySize) + " bytes" }, reply.delay };
    base::HttpTransferResult result;
    result.response = { transfer.url, reply.status, reply.contentType };
    result.body.assign(reply.body.begin(), reply.body.end());
    result.noStore = reply.noStore;
    return { std::move(result), reply.delay };
}

void ScriptedHttpTransport::send(base::HttpTransfer transfer, Completion completion)
{
    auto [outcome, delay] = take(transfer);
    // The cancel flag is shared, not copied by value, and read only when the post fires, so a
    // cancel any time before delivery turns the outcome into a Network error.
    base::RunLoop::main().post([outcome = std::move(outcome), cancelled = transfer.cancelled, completion = std::move(completion)]() mutable {
        if (cancelled && cancelled->load())
            outcome = HTTPError { HTTPError::Kind::Network, 0, "the transfer was cancelled" };
        completion(std::move(outcome));
    },
        delay);
}

base::HttpTransferOutcome ScriptedHttpTransport::sendSynchronously(const base::HttpTransfer& transfer)
{
    return take(transfer).first;
}

} // namespace testbackend
