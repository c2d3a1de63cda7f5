/*
 * Gives one process-wide store, built on first call, and passes each request to remove chosen data
 * types to the current engine factory with its completion handler.
 */
#include "wk/WebsiteDataStore.h"

#include "wk/WebView.h"

namespace wk {

WebsiteDataStore& WebsiteDataStore::defaultDataStore()
{
    static WebsiteDataStore store;
    return store;
}

void WebsiteDataStore::removeDataOfTypes(const std::set<WebsiteDataType>& types, std::chrono::system_clock::time_point modifiedSince, std::function<void()> completionHandler)
{
    WebViewEngineFactory::current().removeWebsiteData(types, modifiedSince, std::move(completionHandler));
}

} // namespace wk
