#pragma once

// The persistent website data (caches, cookies, storage) the engine keeps for every web view.
#include <chrono>
#include <functional>
#include <set>

namespace wk {

enum class WebsiteDataType {
    DiskCache,
    MemoryCache,
    Cookies,
    SessionStorage,
    OfflineWebApplicationCache,
    LocalStorage,
    IndexedDBDatabases,
    WebSQLDatabases,
};


// The persistent website data (caches, cookies) of the engine's default session.
class WebsiteDataStore {
public:
    static WebsiteDataStore& defaultDataStore();
    void removeDataOfTypes(const std::set<WebsiteDataType>& types, std::chrono::system_clock::time_point modifiedSince, std::function<void()> completionHandler);

private:
    WebsiteDataStore() = default;
};

} // namespace wk
