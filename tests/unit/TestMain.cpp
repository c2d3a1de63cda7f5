// Unit tests run on the test backend: a manual clock, the scripted web engine and the service
// stand-ins. User files go to a temporary folder, never the user's own.
//
// All unit tests share one process when the binary runs as a whole, so every test starts from
// the launch state of the process-wide objects: a fresh run loop and engine, the application
// and its status bar, the progress overlay, the device and screen, the configuration, the main
// bundle, the user defaults and user folders, the photo album, reachability and the service record.
#include "config/KXConfig.h"
#include "base/Bundle.h"
#include "base/UserDefaults.h"
#include "services/PhotoAlbum.h"
#include "services/Reachability.h"
#include "services/ServiceLog.h"
#include "testing/TestBackend.h"
#include "ui/Application.h"
#include "ui/Device.h"
#include "ui/Image.h"
#include "ui/ProgressOverlay.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

class LaunchStateReset final : public testing::EmptyTestEventListener {
public:
    LaunchStateReset(std::filesystem::path root, std::filesystem::path bundle)
        : m_root(std::move(root))
        , m_bundle(std::move(bundle))
    {
    }

    void OnTestStart(const testing::TestInfo&) override
    {
        testbackend::installDefaults();
        ui::Application::shared().reset();
        ui::ProgressOverlay::reset();
        ui::Device::setCurrent(ui::DeviceProfile {});
        ui::Screen::setMainSize(ui::DeviceProfile {}.screenSize);
        ui::ImageDecoder::install(nullptr);
        KXConfig::setSharedInstance(std::nullopt);
        base::Bundle::setMainBundle(m_bundle);
        services::Reachability::sharedManager().reset();
        services::Reachability::installSource(nullptr);
        services::ServiceLog::clear();
        std::error_code error;
        for (const char* folder : { "config", "data", "cache", "pictures" }) {
            std::filesystem::remove_all(m_root / folder, error);
            std::filesystem::create_directories(m_root / folder, error);
        }
        services::PhotoAlbum::shared().reset();
        services::PhotoAlbum::shared().setPicturesDirectory(m_root / "pictures");
        base::UserDefaults::setStandardFile(base::UserDefaults::fileForBundleIdentifier("siteshell"));
    }

private:
    std::filesystem::path m_root;
    std::filesystem::path m_bundle;
};

} // namespace

int main(int argc, char** argv)
{
    auto root = std::filesystem::temp_directory_path() / ("siteshell-unit-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    testing::InitGoogleTest(&argc, argv);
    testbackend::installDefaults();
    const std::filesystem::path bundle = base::Bundle::mainBundle().bundlePath();
    testing::UnitTest::GetInstance()->listeners().Append(new LaunchStateReset(root, bundle));
    int status = RUN_ALL_TESTS();
    std::error_code error;
    std::filesystem::remove_all(root, error);
    return status;
}
