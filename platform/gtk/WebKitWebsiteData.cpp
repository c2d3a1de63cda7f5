// The website data of the app's web context: where it lives, and its removal by type and age.
#include "gtk/WebKitEngine.h"

#include "base/Bundle.h"
#include "base/HTTPCookieStorage.h"
#include "gtk/WebKitDownloads.h"
#include "base/UserFolders.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

namespace gtkbackend {

namespace {

    // The folder and the ones above it that are missing, readable by the user alone: they hold
    // the user's sign-ins.
    bool makePrivateFolder(const std::filesystem::path& folder)
    {
        if (g_mkdir_with_parents(folder.c_str(), 0700) == 0)
            return true;
        std::fprintf(stderr, "siteshell: cannot make the folder %s: %s\n", folder.c_str(), std::strerror(errno));
        return false;
    }

    struct WebsiteDataFolders {
        std::filesystem::path data;
        std::filesystem::path cache;
    };

    // Each app has its own folders, named by its bundle identifier: two apps never see each
    // other's cookies or storage, and a wipe in one leaves the other's data alone. Found and made
    // once; with none usable, one line says so and the data lasts only until the app ends.
    const std::optional<WebsiteDataFolders>& websiteDataFolders()
    {
        static const std::optional<WebsiteDataFolders> folders = []() -> std::optional<WebsiteDataFolders> {
            std::string identifier = base::Bundle::mainBundle().bundleIdentifier();
            auto data = base::UserFolders::appDataDirectory(identifier);
            auto cache = base::UserFolders::appCacheDirectory(identifier);
            if (data && cache && makePrivateFolder(*data / "WebsiteData") && makePrivateFolder(*cache / "WebsiteData"))
                return WebsiteDataFolders { *data / "WebsiteData", *cache / "WebsiteData" };
            std::fprintf(stderr, "siteshell: the app's website data has no folder; cookies and site data last only until the app ends\n");
            return std::nullopt;
        }();
        return folders;
    }

    GRefPtr<WebKitWebsiteDataManager> makeWebsiteDataManager()
    {
        auto& folders = websiteDataFolders();
        if (!folders)
            return adoptGRef(webkit_website_data_manager_new_ephemeral());
        auto manager = adoptGRef(webkit_website_data_manager_new(
            "base-data-directory", folders->data.c_str(), "base-cache-directory", folders->cache.c_str(), nullptr));
        // Sign-ins outlive the app: a cookie with an expiry is kept on disk until it expires.
        // A session cookie (none) is never written there, so it ends with the app.
        webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(manager.get()),
            (folders->data / "cookies.sqlite").c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
        return manager;
    }

} // namespace

void WebKitEngineFactory::keepHTTPCookiesWithWebsiteData()
{
    if (auto& folders = websiteDataFolders())
        base::HTTPCookieStorage::sharedHTTPCookieStorage().keepPersistentCookiesIn(folders->data / "http-cookies.txt");
}

WebKitWebContext* WebKitEngineFactory::webContext()
{
    // Kept for the life of the process, as the engine's default context would be.
    static WebKitWebContext* context = [] {
        auto manager = makeWebsiteDataManager();
        WebKitWebContext* made = webkit_web_context_new_with_website_data_manager(manager.get());
        // What any page downloads goes to the download folder, told to the user.
        watchDownloads(made);
        return made;
    }();
    return context;
}

void WebKitEngineFactory::removeWebsiteData(const std::set<wk::WebsiteDataType>& types, std::chrono::system_clock::time_point since, std::function<void()> completion)
{
    int mask = 0;
    for (auto type : types) {
        switch (type) {
        case wk::WebsiteDataType::DiskCache:
            mask |= WEBKIT_WEBSITE_DATA_DISK_CACHE;
            break;
        case wk::WebsiteDataType::MemoryCache:
            mask |= WEBKIT_WEBSITE_DATA_MEMORY_CACHE;
            break;
        case wk::WebsiteDataType::Cookies:
            mask |= WEBKIT_WEBSITE_DATA_COOKIES;
            break;
        case wk::WebsiteDataType::SessionStorage:
            mask |= WEBKIT_WEBSITE_DATA_SESSION_STORAGE;
            break;
        case wk::WebsiteDataType::OfflineWebApplicationCache:
            mask |= WEBKIT_WEBSITE_DATA_OFFLINE_APPLICATION_CACHE;
            break;
        case wk::WebsiteDataType::LocalStorage:
            mask |= WEBKIT_WEBSITE_DATA_LOCAL_STORAGE;
            break;
        case wk::WebsiteDataType::IndexedDBDatabases:
            mask |= WEBKIT_WEBSITE_DATA_INDEXEDDB_DATABASES;
            break;
        case wk::WebsiteDataType::WebSQLDatabases:
            mask |= WEBKIT_WEBSITE_DATA_WEBSQL_DATABASES;
            break;
        }
    }
    // The engine takes a span back from now; 0 stands for all data, which the start of the
    // epoch (or any time before it) means.
    GTimeSpan span = 0;
    if (since > std::chrono::system_clock::time_point {}) {
        auto back = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now() - since).count();
        span = back > 0 ? back : 1;
    }
    WebKitWebsiteDataManager* manager = webkit_web_context_get_website_data_manager(webContext());
    auto* done = new std::function<void()>(std::move(completion));
    webkit_website_data_manager_clear(
        manager, static_cast<WebKitWebsiteDataTypes>(mask), span, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::function<void()>> done(static_cast<std::function<void()>*>(data));
            GUniqueOutPtr<GError> error;
            if (!webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result, error.outPtr()))
                std::fprintf(stderr, "siteshell: clearing website data failed: %s\n", error ? error->message : "");
            if (*done)
                (*done)();
        },
        done);
}


} // namespace gtkbackend
