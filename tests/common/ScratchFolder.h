#pragma once

// A folder of the test's own under the temporary directory, made empty when the test takes it
// and removed with everything in it when the test lets it go. Its name tells the process and
// the running test apart, so tests running at once never share one.
//
//     testsupport::ScratchFolder scratch("bundle");
//     std::ofstream(scratch / "config.json") << "{}";
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace testsupport {

class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& purpose)
        : m_path(std::filesystem::temp_directory_path() / (purpose + "-" + std::to_string(::getpid()) + "-" + runningTestName()))
    {
        std::error_code error;
        std::filesystem::remove_all(m_path, error);
        std::filesystem::create_directories(m_path);
    }
    ~ScratchFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(m_path, error);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    operator const std::filesystem::path&() const { return m_path; }
    std::filesystem::path operator/(const std::filesystem::path& relative) const { return m_path / relative; }

private:
    // "Suite.Name" of the running test, its parameter's slashes made safe for a file name.
    static std::string runningTestName()
    {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "none";
        for (auto& c : name) {
            if (c == '/')
                c = '_';
        }
        return name;
    }

    std::filesystem::path m_path;
};

} // namespace testsupport
