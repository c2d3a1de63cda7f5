#pragma once

// The test backend's URL opener: records every URL handed to the system and answers "can open"
// for the schemes a test declares handled.
#include "ui/URLOpener.h"

#include <set>
#include <string>
#include <vector>

namespace testbackend {

class RecordingURLOpener final : public ui::URLOpener {
public:
    // Installs a fresh recorder as the shared opener and returns it.
    static std::shared_ptr<RecordingURLOpener> install();

    void openURL(const std::string& url, const base::Json& options, Completion) override;
    bool canOpenURL(const std::string& url) override;

    // Schemes (lower case) that something on the "system" handles.
    void setHandledSchemes(std::set<std::string> schemes) { m_handled = std::move(schemes); }
    void addHandledScheme(const std::string& scheme) { m_handled.insert(scheme); }

    const std::vector<std::string>& openedURLs() const { return m_opened; }
    const std::vector<std::string>& canOpenQueries() const { return m_queries; }
    void clear();

private:
    std::set<std::string> m_handled;
    std::vector<std::string> m_opened;
    std::vector<std::string> m_queries;
};

} // namespace testbackend
