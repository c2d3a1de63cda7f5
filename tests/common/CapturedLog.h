#pragma once

// The lines the app logs while a test holds this, kept instead of written to standard error;
// the previous destination comes back when the test lets it go. Lines may come from any thread.
//
//     testsupport::CapturedLog log;
//     ... run the code ...
//     EXPECT_TRUE(log.has("WKWebView (ClearWebCache) Clear All Cache Done"));
#include "base/Log.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace testsupport {

class CapturedLog {
public:
    CapturedLog()
        : m_state(std::make_shared<State>())
    {
        m_previous = base::setLogSink([state = m_state](const std::string& line) {
            std::lock_guard lock(state->mutex);
            state->lines.push_back(line);
        });
    }
    ~CapturedLog() { base::setLogSink(std::move(m_previous)); }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    std::vector<std::string> lines() const
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->lines;
    }
    // Whether a line is exactly the text.
    bool has(const std::string& line) const
    {
        auto all = lines();
        return std::find(all.begin(), all.end(), line) != all.end();
    }
    // How many lines hold the text.
    size_t countMentioning(const std::string& text) const
    {
        auto all = lines();
        return static_cast<size_t>(std::count_if(all.begin(), all.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; }));
    }
    void clear()
    {
        std::lock_guard lock(m_state->mutex);
        m_state->lines.clear();
    }

private:
    struct State {
        std::mutex mutex;
        std::vector<std::string> lines;
    };
    std::shared_ptr<State> m_state;
    base::LogSink m_previous;
};

} // namespace testsupport
