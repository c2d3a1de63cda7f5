#pragma once

// The desktop's handler for one URL scheme, set up in a temporary XDG data and config home: a
// small script, named as the scheme's default in the MIME-apps lists, appends each URL it is
// given to a file, one a line. GIO reads the XDG folders once per process, so the checks that
// need the handler run in a child of this test binary started with those folders in its
// environment.
#include <filesystem>
#include <optional>
#include <string>

namespace testsupport {

class SchemeHandler {
public:
    // Makes the folders afresh under the temporary directory.
    explicit SchemeHandler(const std::string& scheme);
    ~SchemeHandler();
    SchemeHandler(const SchemeHandler&) = delete;
    SchemeHandler& operator=(const SchemeHandler&) = delete;

    // The file the handler appends to.
    const std::filesystem::path& received() const { return m_received; }
    // The environment the handler was last started with, a `NAME=value` a line.
    const std::filesystem::path& environment() const { return m_environment; }

    // Runs this test binary again with the gtest filter (disabled tests included), with
    // XDG_DATA_HOME and XDG_CONFIG_HOME pointing at the prepared folders and the environment
    // variable `marker` holding the path of received(), and waits for it. Its wait status;
    // nothing (and a test failure) when it could not be started or waited for.
    std::optional<int> runChild(const std::string& gtestFilter, const std::string& marker) const;

private:
    std::filesystem::path m_root;
    std::filesystem::path m_received;
    std::filesystem::path m_environment;
};

} // namespace testsupport
