// Integration tests run the real program on the desktop backend under Xvfb. User files of the
// test process itself go to a temporary folder, never the user's own. A test process that a
// test starts as its child keeps the folders its parent prepared for it. HTTP goes through the
// desktop's libcurl transport.
#include "gtk/CurlHttpTransport.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    std::filesystem::path root;
    if (!std::getenv("SITESHELL_TEST_ROOT")) {
        root = std::filesystem::temp_directory_path() / ("siteshell-integration-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root);
        ::setenv("SITESHELL_TEST_ROOT", root.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    }
    testing::InitGoogleTest(&argc, argv);
    // HTTP goes over the network also in tests that install no other piece of the backend.
    gtkbackend::installCurlTransports();
    int status = RUN_ALL_TESTS();
    if (!root.empty()) {
        std::error_code error;
        std::filesystem::remove_all(root, error);
    }
    return status;
}
