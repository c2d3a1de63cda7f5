/*
 * Holds the shared session in a static slot behind a mutex. When the slot is empty, sharedSession
 * fills it with a session whose every task fails on a background worker with cannotConnectToHost.
 * setSharedSession replaces the slot, and passing null brings the failing session back on the next
 * lookup.
 */
#include "base/URLSession.h"

#include "base/RunLoop.h"

#include <mutex>

namespace base {

namespace {

    // Stands in while no backend installed a session: every task fails, nothing leaves the process.
    class NoSession final : public URLSession {
        class FailingTask final : public URLSessionDataTask, public std::enable_shared_from_this<FailingTask> {
        public:
            explicit FailingTask(DataTaskCompletion completion)
                : m_completion(std::move(completion))
            {
            }
            void resume() override
            {
                // The task holds a reference to itself in the posted work, so it outlives a caller
                // that drops it before the completion runs.
                GlobalQueue::async([task = shared_from_this()] {
                    // Exchanging the completion for null makes it run at most once, even if resume
                    // is called twice.
                    if (auto completion = std::exchange(task->m_completion, nullptr))
                        completion(std::nullopt, {}, URLSessionError { URLSessionError::cannotConnectToHost, "no URL session installed" });
                });
            }
            void cancel() override { }

        private:
            DataTaskCompletion m_completion;
        };

    public:
        std::shared_ptr<URLSessionDataTask> dataTaskWithRequest(URLSessionRequest, DataTaskCompletion completion) override
        {
            return std::make_shared<FailingTask>(std::move(completion));
        }
    };

    std::mutex& sessionMutex()
    {
        static std::mutex mutex;
        return mutex;
    }

    std::shared_ptr<URLSession>& sharedSlot()
    {
        static std::shared_ptr<URLSession> session;
        return session;
    }

} // namespace

URLSession& URLSession::sharedSession()
{
    std::lock_guard lock(sessionMutex());
    if (!sharedSlot())
        sharedSlot() = std::make_shared<NoSession>();
    return *sharedSlot();
}

void URLSession::setSharedSession(std::shared_ptr<URLSession> session)
{
    std::lock_guard lock(sessionMutex());
    sharedSlot() = std::move(session);
}

} // namespace base
