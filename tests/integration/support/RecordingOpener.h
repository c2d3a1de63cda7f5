#pragma once

// Records what the app hands to the system in place of the desktop's handlers: every address
// can be opened, and each one asked for is kept in order.
#include "base/RunLoop.h"
#include "ui/URLOpener.h"

#include <string>
#include <vector>

namespace testsupport {

class RecordingOpener final : public ui::URLOpener {
public:
    void openURL(const std::string& url, const base::Json&, Completion completion) override
    {
        m_opened.push_back(url);
        if (completion)
            base::MainQueue::async([completion] { completion(true); });
    }
    bool canOpenURL(const std::string&) override { return true; }
    const std::vector<std::string>& opened() const { return m_opened; }

private:
    std::vector<std::string> m_opened;
};

} // namespace testsupport
