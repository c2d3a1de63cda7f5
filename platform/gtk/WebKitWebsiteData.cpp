// The website data of the app's web context, removed by type and age.
#include "gtk/WebKitEngine.h"

#include <cstdio>

namespace gtkbackend {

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
