#pragma once

// The test backend's URL session: records every data task's request and answers it on resume
// with the scripted answer (by default a 200 "text/html" page "ok"), or keeps it pending.
#include "base/URLSession.h"

#include <memory>
#include <mutex>
#include <vector>

namespace testbackend {

class RecordingURLSession final : public base::URLSession, public std::enable_shared_from_this<RecordingURLSession> {
public:
    // Installs a fresh session as the shared one and returns it.
    static std::shared_ptr<RecordingURLSession> install();

    std::shared_ptr<base::URLSessionDataTask> dataTaskWithRequest(base::URLSessionRequest, base::DataTaskCompletion) override;

    std::vector<base::URLSessionRequest> requests() const;
    int cancelledCount() const;

    base::URLSessionResponse answer { "", 200, {}, "text/html", "utf-8" };
    std::vector<std::uint8_t> answerBody { 'o', 'k' };
    std::optional<base::URLSessionError> answerError;
    bool answerOnResume { true };

private:
    friend class RecordingTask;
    mutable std::mutex m_mutex;
    std::vector<base::URLSessionRequest> m_requests;
    int m_cancelled { 0 };
};

} // namespace testbackend
