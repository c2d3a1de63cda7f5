/*
 * Wipes the app's website data and clears one web view's back-forward list. From system 10 on,
 * clearAllWebCache asks the default data store to remove every listed type. Before that, it
 * deletes the cookie file and the storage folders that websiteDataFiles lists, then asks the data
 * store as well. websiteDataFiles only adds the folders named by the bundle identifier once
 * isSafeFolderName and isInside accept the path.
 */
#include "web/kit/WKWebView+ClearWebCache.h"

#include "base/Bundle.h"
#include "base/Log.h"
#include "base/UserFolders.h"
#include "ui/Device.h"

#include <chrono>
#include <cstdlib>
#include <system_error>

namespace {

// A bundle identifier names one folder: no separators, no "." or "..", nothing that a path
// would read as a way up or out.
bool isSafeFolderName(const std::string& name)
{
    // "." and ".." are refused whole; a name such as "a..b" passes, since it holds no separator.
    if (name.empty() || name == "." || name == "..")
        return false;
    for (char c : name) {
        if (c == '/' || c == '\\' || c == '\0')
            return false;
    }
    return true;
}

bool isInside(const std::filesystem::path& path, const std::filesystem::path& folder)
{
    // This works lexically only: no filesystem access and no symlink resolution. If the path
    // cannot be expressed relative to the folder, lexically_relative gives an empty path and the
    // test fails.
    auto normalFolder = folder.lexically_normal();
    auto relative = path.lexically_normal().lexically_relative(normalFolder);
    // For example, library "/L" and "/L/WebKit/app/WebsiteData" give "WebKit/app/WebsiteData",
    // whose first part is not "..", so the path is inside.
    return !relative.empty() && *relative.begin() != "..";
}

} // namespace

std::map<std::string, std::filesystem::path> WKWebView_ClearWebCache::websiteDataFiles(const std::filesystem::path& library, const std::string& bundleIdentifier)
{
    // The cookie file does not depend on the bundle identifier and is listed even when the
    // identifier is refused.
    std::map<std::string, std::filesystem::path> files {
        { "WKWebsiteDataTypeCookies", library / "Cookies" / "Cookies.binarycookies" },
    };
    auto websiteData = library / "WebKit" / bundleIdentifier / "WebsiteData";
    // An identifier such as "../x" fails the first test because of its "/"; the second test checks
    // the joined path as a whole.
    if (!isSafeFolderName(bundleIdentifier) || !isInside(websiteData, library)) {
        base::log("WKWebView (ClearWebCache) bundle identifier \"" + bundleIdentifier + "\" cannot name a folder; its website data is left alone");
        return files;
    }
    files.emplace("WKWebsiteDataTypeLocalStorage", websiteData / "LocalStorage");
    files.emplace("WKWebsiteDataTypeIndexedDBDatabases", websiteData / "IndexedDB");
    files.emplace("WKWebsiteDataTypeWebSQLDatabases", websiteData / "WebSQL");
    return files;
}

void WKWebView_ClearWebCache::clearAllWebCache()
{
    static const std::set<wk::WebsiteDataType> allTypes {
        wk::WebsiteDataType::MemoryCache,
        wk::WebsiteDataType::SessionStorage,
        wk::WebsiteDataType::DiskCache,
        wk::WebsiteDataType::OfflineWebApplicationCache,
        wk::WebsiteDataType::Cookies,
        wk::WebsiteDataType::LocalStorage,
        wk::WebsiteDataType::IndexedDBDatabases,
        wk::WebsiteDataType::WebSQLDatabases,
    };
    if (ui::Device::current().systemMajor >= 10) {
        // A default-constructed time point is the clock's epoch, so data modified since then,
        // meaning all of it, is removed.
        wk::WebsiteDataStore::defaultDataStore().removeDataOfTypes(allTypes, std::chrono::system_clock::time_point {}, [] {
            base::log("WKWebView (ClearWebCache) Clear All Cache Done");
        });
        return;
    }
    auto library = base::UserFolders::libraryDirectory();
    // With no library folder, nothing is deleted here, but the data store is still asked below.
    auto files = library ? websiteDataFiles(*library, base::Bundle::mainBundle().bundleIdentifier()) : std::map<std::string, std::filesystem::path> {};
    for (auto& [type, path] : files) {
        std::error_code error;
        // The error_code overloads report failures instead of throwing. Missing paths are skipped.
        if (path.empty() || !std::filesystem::exists(path, error))
            continue;
        // A failed removal is logged by file name and the loop goes on with the other paths.
        std::filesystem::remove_all(path, error);
        if (error)
            base::log("removed file fail: " + path.filename().string() + " ,error " + error.message());
    }
    // The engine here keeps its website data in its own store, not in those folders: the
    // wipe is only done once the engine's data manager has removed it too.
    wk::WebsiteDataStore::defaultDataStore().removeDataOfTypes(allTypes, std::chrono::system_clock::time_point {}, [] {});
}

void WKWebView_ClearWebCache::clearBrowseHistory(wk::WebView& webView)
{
    webView.removeAllBackForwardItems();
}
