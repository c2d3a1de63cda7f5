// The website-data wipe (by the data store from system 10 on, by deleting files before) and the
// history clear.
#include "common/CapturedLog.h"
#include "base/Bundle.h"
#include "base/Log.h"
#include "base/UserFolders.h"
#include "testing/ManualRunLoop.h"
#include "testing/ScriptedWebEngine.h"
#include "testing/TestBackend.h"
#include "ui/Device.h"
#include "web/kit/WKWebView+ClearWebCache.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <gtest/gtest.h>

namespace {

using testbackend::ScriptedWebEngine;
using testbackend::ScriptedWebEngineFactory;

class ClearWebCache : public testing::Test {
protected:
    void SetUp() override
    {
        // installDefaults returns the run loop on which completions wait. The removal list and the
        // log are shared between tests, so both are emptied first.
        m_loop = testbackend::installDefaults();
        ScriptedWebEngineFactory::websiteDataRemovals().clear();
        m_log.clear();
    }

    // Only the system major of the current profile changes; its other fields are kept.
    void runAs(int major)
    {
        auto profile = ui::Device::current();
        profile.systemMajor = major;
        ui::Device::setCurrent(profile);
    }

    std::shared_ptr<testbackend::ManualRunLoop> m_loop;
    testsupport::CapturedLog m_log;
};

TEST_F(ClearWebCache, FromSystemTenTheDataStoreRemovesEveryTypeOfAllTime)
{
    runAs(10);
    WKWebView_ClearWebCache::clearAllWebCache();
    ASSERT_EQ(ScriptedWebEngineFactory::websiteDataRemovals().size(), 1u);
    auto& removal = ScriptedWebEngineFactory::websiteDataRemovals()[0];
    // From system 10 the wipe is a single data-store removal of 8 types since the default time
    // point, the epoch, which covers all stored data.
    EXPECT_EQ(removal.types.size(), 8u);
    EXPECT_EQ(removal.since, std::chrono::system_clock::time_point {});
    // The completion line waits for the run loop, so nothing is logged until runPending.
    EXPECT_TRUE(m_log.lines().empty());
    m_loop->runPending();
    EXPECT_EQ(m_log.lines(), (std::vector<std::string> { "WKWebView (ClearWebCache) Clear All Cache Done" }));
}

TEST_F(ClearWebCache, BeforeSystemTenTheFilesGoAndTheEngineDataToo)
{
    runAs(9);
    // The data folder comes from XDG_DATA_HOME, which this test needs to be set. The bundle
    // identifier in the plist, com.example.kit, names the Library folder under it.
    std::filesystem::path data = std::getenv("XDG_DATA_HOME");
    std::filesystem::create_directories(data / "bundle");
    std::ofstream(data / "bundle" / "Info.plist") << "<plist version=\"1.0\"><dict><key>CFBundleIdentifier</key>"
                                                     "<string>com.example.kit</string></dict></plist>";
    base::Bundle::setMainBundle(data / "bundle");
    // The one Library folder the base page's cache clearing also reads.
    auto library = data / "com.example.kit" / "Library";
    ASSERT_EQ(base::UserFolders::libraryDirectory(), std::optional<std::filesystem::path>(library));
    const std::map<std::string, std::filesystem::path> expected {
        { "WKWebsiteDataTypeCookies", library / "Cookies/Cookies.binarycookies" },
        { "WKWebsiteDataTypeLocalStorage", library / "WebKit/com.example.kit/WebsiteData/LocalStorage" },
        { "WKWebsiteDataTypeIndexedDBDatabases", library / "WebKit/com.example.kit/WebsiteData/IndexedDB" },
        { "WKWebsiteDataTypeWebSQLDatabases", library / "WebKit/com.example.kit/WebsiteData/WebSQL" },
    };
    // Four of the types map to paths under Library, and the three WebKit paths also carry the
    // identifier.
    EXPECT_EQ(WKWebView_ClearWebCache::websiteDataFiles(library, "com.example.kit"), expected);
    for (auto& [type, path] : expected) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << "data";
    }
    // A file beside the listed ones must stay, because only the mapped paths are deleted.
    auto untouched = library / "WebKit" / "kept.txt";
    std::ofstream(untouched) << "kept";

    WKWebView_ClearWebCache::clearAllWebCache();
    // The files are already gone before any pending work runs, so the deletion is immediate; the
    // engine still gets the same full removal.
    for (auto& [type, path] : expected)
        EXPECT_FALSE(std::filesystem::exists(path)) << type;
    EXPECT_TRUE(std::filesystem::exists(untouched));
    ASSERT_EQ(ScriptedWebEngineFactory::websiteDataRemovals().size(), 1u);
    EXPECT_EQ(ScriptedWebEngineFactory::websiteDataRemovals()[0].types.size(), 8u);
    EXPECT_EQ(ScriptedWebEngineFactory::websiteDataRemovals()[0].since, std::chrono::system_clock::time_point {});
    m_loop->runPending();
    // Before system 10 no completion line is logged, even after the pending work has run.
    EXPECT_TRUE(m_log.lines().empty());
}

struct IdentifierCase {
    const char* name;
    const char* identifier;
    size_t files;
};

class ClearWebCacheFolders : public testing::TestWithParam<IdentifierCase> { };

TEST_P(ClearWebCacheFolders, StayInsideTheDataFolder)
{
    // For each identifier every path must stay under the library folder. The plain identifier
    // yields all four paths, and each of the others yields only one.
    std::filesystem::path library = "/data/siteshell";
    auto files = WKWebView_ClearWebCache::websiteDataFiles(library, GetParam().identifier);
    EXPECT_EQ(files.size(), GetParam().files);
    for (auto& [type, path] : files) {
        auto relative = path.lexically_normal().lexically_relative(library);
        EXPECT_NE(*relative.begin(), "..") << path;
    }
}

INSTANTIATE_TEST_SUITE_P(Identifiers, ClearWebCacheFolders, testing::Values(IdentifierCase { "Plain", "com.example.app", 4 }, IdentifierCase { "Empty", "", 1 }, IdentifierCase { "Dots", "..", 1 }, IdentifierCase { "WayUp", "../../etc", 1 }, IdentifierCase { "Separator", "com/example", 1 }, IdentifierCase { "Absolute", "/etc", 1 }),
    [](const testing::TestParamInfo<IdentifierCase>& info) { return std::string(info.param.name); });

TEST(ClearBrowseHistory, NoWayBackUntilTheNextNavigation)
{
    testbackend::installDefaults();
    auto view = wk::WebView::make({ 0, 0, 320, 480 });
    view->loadRequest(wk::URLRequest::withURL("https://example.test/a"));
    auto* engine = ScriptedWebEngine::forView(*view);
    engine->completeNavigation("https://example.test/a");
    engine->completeNavigation("https://example.test/b");
    ASSERT_TRUE(view->canGoBack());

    WKWebView_ClearWebCache::clearBrowseHistory(*view);
    EXPECT_FALSE(view->canGoBack());
    // With the history cleared, goBack leaves the view on b.
    view->goBack();
    EXPECT_EQ(view->URL(), "https://example.test/b");

    // A new navigation makes going back possible again.
    engine->completeNavigation("https://example.test/c");
    EXPECT_TRUE(view->canGoBack());
}

} // namespace
