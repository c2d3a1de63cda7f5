// Integration tests run the real program on the desktop backend under Xvfb. User files of the
// test process itself go to a temporary folder, never the user's own.
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    auto root = std::filesystem::temp_directory_path() / ("siteshell-integration-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    testing::InitGoogleTest(&argc, argv);
    int status = RUN_ALL_TESTS();
    std::error_code error;
    std::filesystem::remove_all(root, error);
    return status;
}
