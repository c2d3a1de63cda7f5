/*
 * Hands out tasks that log each request into the session when resumed and, when the session is set
 * to answer on resume, call the completion at once with the session's scripted error or its answer
 * and body. The request log and the cancel count sit behind the session's mutex so tests can read
 * them from another thread; the answer fields are read without it.
 */
#include "testing/RecordingURLSession.h"

namespace testbackend {

class RecordingTask final : public base::URLSessionDataTask {
public:
    RecordingTask(std::shared_ptr<RecordingURLSession> session, base::URLSessionRequest request, base::DataTaskCompletion completion)
        : m_session(std::move(session))
        , m_request(std::move(request))
        , m_completion(std::move(completion))
    {
    }

    void resume() override
    {
        {
            // The request is logged before the answer check, so a task left pending
            // (answerOnResume false) is still recorded; the lock is released before the completion
            // runs, so a completion may call requests() without deadlocking.
            std::lock_guard lock(m_session->m_mutex);
            m_session->m_requests.push_back(m_request);
        }
        if (!m_session->answerOnResume || !m_completion)
            return;
        // The shared answer is copied so each task reports its own request's address without
        // changing the session's template; std::exchange empties the completion first, so a second
        // resume logs again but answers nothing.
        auto response = m_session->answer;
        response.url = m_request.url;
        if (m_session->answerError)
            std::exchange(m_completion, nullptr)(std::nullopt, {}, m_session->answerError);
        else
            std::exchange(m_completion, nullptr)(response, m_session->answerBody, std::nullopt);
    }

    void cancel() override
    {
        std::lock_guard lock(m_session->m_mutex);
        // Only counts the cancel; the completion is kept and never called from here.
        ++m_session->m_cancelled;
    }

private:
    std::shared_ptr<RecordingURLSession> m_session;
    base::URLSessionRequest m_request;
    base::DataTaskCompletion m_completion;
};

std::shared_ptr<RecordingURLSession> RecordingURLSession::install()
{
    auto session = std::make_shared<RecordingURLSession>();
    base::URLSession::setSharedSession(session);
    return session;
}

std::shared_ptr<base::URLSessionDataTask> RecordingURLSession::dataTaskWithRequest(base::URLSessionRequest request, base::DataTaskCompletion completion)
{
    // shared_from_this needs the session to be owned by a shared_ptr, as install() arranges; each
    // task keeps its session alive.
    return std::make_shared<RecordingTask>(shared_from_this(), std::move(request), std::move(completion));
}

std::vector<base::URLSessionRequest> RecordingURLSession::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

int RecordingURLSession::cancelledCount() const
{
    std::lock_guard lock(m_mutex);
    return m_cancelled;
}

} // namespace testbackend
