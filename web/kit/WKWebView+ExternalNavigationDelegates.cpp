/*
 * Lets a web view hand navigation events to several delegates through a dispatcher, keeping
 * per-web-view state in a process-wide side table keyed by the web view's address.
 * useExternalNavigationDelegate stores a new dispatcher and the former delegate, installs the
 * dispatcher and adds the former delegate as an extra. unUseExternalNavigationDelegate puts the
 * former delegate back. The other calls forward to the dispatcher when one exists. Every lookup
 * and store first drops entries whose web view has gone, so a new web view at a freed address does
 * not inherit stale values; forget erases an entry at once.
 */
#include "web/kit/WKWebView+ExternalNavigationDelegates.h"

#include <map>

namespace {

// The values the web view keeps (strongly), and the web view itself weakly, so an entry left
// by a web view that has gone is recognised and dropped.
struct Stored {
    std::weak_ptr<ui::Object> webView;
    bool isUseExternalDelegate { false };
    std::shared_ptr<_WKWebViewDelegateDispatcher> delegateDispatcher;
    std::shared_ptr<wk::NavigationDelegate> originalNavigationDelegate;
};

std::map<const wk::WebView*, Stored>& sideTable()
{
    // The map is heap-allocated and never freed, so it is never destroyed under a late caller.
    static auto* table = new std::map<const wk::WebView*, Stored>;
    return *table;
}

void dropGoneWebViews()
{
    // Pruning runs over the whole table on every access.
    std::erase_if(sideTable(), [](auto& entry) { return entry.second.webView.expired(); });
}

Stored* stored(wk::WebView& webView)
{
    dropGoneWebViews();
    // A lookup never creates an entry; a missing entry reads as false or null in the getters.
    auto it = sideTable().find(&webView);
    return it == sideTable().end() ? nullptr : &it->second;
}

Stored& storedCreating(wk::WebView& webView)
{
    dropGoneWebViews();
    // operator[] creates a default entry when none exists. Pruning first means an entry left at a
    // reused address has already gone.
    auto& entry = sideTable()[&webView];
    // weak_from_this is empty when the web view is not owned by a shared_ptr. The entry then
    // counts as gone and is dropped on the next access.
    entry.webView = webView.weak_from_this();
    return entry;
}

} // namespace

using Extension = WKWebView_ExternalNavigationDelegates;

void Extension::useExternalNavigationDelegate(wk::WebView& webView)
{
    // Both the flag and the dispatcher are required, so a second call does not wrap the dispatcher
    // in a new one.
    if (isUseExternalDelegate(webView) && delegateDispatcher(webView))
        return;
    auto dispatcher = std::make_shared<_WKWebViewDelegateDispatcher>();
    setDelegateDispatcher(webView, dispatcher);
    // The former delegate is read before the dispatcher replaces it.
    auto former = webView.navigationDelegate();
    setOriginalNavigationDelegate(webView, former);
    webView.setNavigationDelegate(dispatcher);
    // The former delegate goes on receiving every event, as an extra delegate.
    dispatcher->addNavigationDelegate(former);
    setIsUseExternalDelegate(webView, true);
}

void Extension::unUseExternalNavigationDelegate(wk::WebView& webView)
{
    // The saved former delegate is restored, and the table lets go of the dispatcher. The saved
    // original stays in the entry.
    webView.setNavigationDelegate(originalNavigationDelegate(webView));
    setDelegateDispatcher(webView, nullptr);
    setIsUseExternalDelegate(webView, false);
}

void Extension::setMainNavigationDelegate(wk::WebView& webView, std::weak_ptr<wk::NavigationDelegate> delegate)
{
    // Does nothing when the fan-out is off.
    if (auto dispatcher = delegateDispatcher(webView))
        dispatcher->setMainNavigationDelegate(std::move(delegate));
}

std::shared_ptr<wk::NavigationDelegate> Extension::mainNavigationDelegate(wk::WebView& webView)
{
    auto dispatcher = delegateDispatcher(webView);
    return dispatcher ? dispatcher->mainNavigationDelegate() : nullptr;
}

void Extension::addExternalNavigationDelegate(wk::WebView& webView, const std::shared_ptr<wk::NavigationDelegate>& delegate)
{
    if (auto dispatcher = delegateDispatcher(webView))
        dispatcher->addNavigationDelegate(delegate);
}

void Extension::removeExternalNavigationDelegate(wk::WebView& webView, const std::shared_ptr<wk::NavigationDelegate>& delegate)
{
    if (auto dispatcher = delegateDispatcher(webView))
        dispatcher->removeNavigationDelegate(delegate);
}

bool Extension::containsExternalNavigationDelegate(wk::WebView& webView, const std::shared_ptr<wk::NavigationDelegate>& delegate)
{
    auto dispatcher = delegateDispatcher(webView);
    // False while there is no dispatcher.
    return dispatcher && dispatcher->containNavigationDelegate(delegate);
}

void Extension::clearExternalNavigationDelegates(wk::WebView& webView)
{
    if (auto dispatcher = delegateDispatcher(webView))
        dispatcher->removeAllNavigationDelegate();
}

bool Extension::isUseExternalDelegate(wk::WebView& webView)
{
    auto* entry = stored(webView);
    return entry && entry->isUseExternalDelegate;
}

void Extension::setIsUseExternalDelegate(wk::WebView& webView, bool value)
{
    // Each setter creates the entry when it is missing.
    storedCreating(webView).isUseExternalDelegate = value;
}

std::shared_ptr<_WKWebViewDelegateDispatcher> Extension::delegateDispatcher(wk::WebView& webView)
{
    auto* entry = stored(webView);
    return entry ? entry->delegateDispatcher : nullptr;
}

void Extension::setDelegateDispatcher(wk::WebView& webView, std::shared_ptr<_WKWebViewDelegateDispatcher> dispatcher)
{
    storedCreating(webView).delegateDispatcher = std::move(dispatcher);
}

std::shared_ptr<wk::NavigationDelegate> Extension::originalNavigationDelegate(wk::WebView& webView)
{
    auto* entry = stored(webView);
    return entry ? entry->originalNavigationDelegate : nullptr;
}

void Extension::setOriginalNavigationDelegate(wk::WebView& webView, std::shared_ptr<wk::NavigationDelegate> delegate)
{
    storedCreating(webView).originalNavigationDelegate = std::move(delegate);
}

void Extension::forget(const wk::WebView* webView)
{
    // Erases at once, without waiting for the weak reference to expire.
    sideTable().erase(webView);
}
