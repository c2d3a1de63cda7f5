/*
 * Keeps a process-wide set of idle web views and a set of lent ones, moving each view between them
 * under one mutex. A registrar calls load before main, which installs a one-shot launch observer;
 * that observer has the shared pool build one web view on the main queue, load the reuse page and
 * park it. Lending takes the oldest idle view or builds a new one. Give-backs, the orphan sweep
 * and the memory-warning purge move views back or drop them, with a view's own code run only while
 * the lock is released.
 */
#include "web/kit/ZBNWKWebViewPool.h"

#include "base/Log.h"
#include "base/NotificationCenter.h"
#include "base/RunLoop.h"

#include <algorithm>

namespace {

// A function-local static, so the flag is initialised on first call, even when that call comes
// from the registrar during static initialisation.
bool& loaded()
{
    static bool value = false;
    return value;
}

// Runs at load, before main.
struct Registrar {
    Registrar() { ZBNWKWebViewPool::load(); }
} registrar;

// Only its address matters: it is the observer key that lets the launch handler remove itself.
const int launchObserver = 0;

} // namespace

// Counts the pool operations under way; a nested one (from a web view's own code) is logged.
struct ZBNWKWebViewPool::Nesting {
    Nesting(ZBNWKWebViewPool& pool, const char* operation)
        : pool(pool)
    {
        // Post-increment: the outermost operation sees 0 and logs nothing, while one begun while
        // another is running sees 1 or more.
        if (pool.m_depth++ > 0)
            base::log(std::string("ZBNWKWebViewPool: ") + operation + " inside another pool operation");
    }
    ~Nesting() { --pool.m_depth; }
    ZBNWKWebViewPool& pool;
};

void ZBNWKWebViewPool::load()
{
    // Repeated calls install only one launch observer.
    if (loaded())
        return;
    loaded() = true;
    base::NotificationCenter::defaultCenter().addObserver(&launchObserver, launchNotification, [](const base::Notification&) {
        ZBNWKWebViewPool::prepareWebView();
        // Removing itself after the first launch notification makes the idle view get built once.
        base::NotificationCenter::defaultCenter().removeObserver(&launchObserver, launchNotification);
    });
}

bool ZBNWKWebViewPool::isLoaded()
{
    // True only with the flag set and at least one observer still registered for the launch
    // notification.
    return loaded() && base::NotificationCenter::defaultCenter().observerCount(launchNotification) > 0;
}

void ZBNWKWebViewPool::prepareWebView()
{
    sharedInstance()._prepareReuseWebView();
}

ZBNWKWebViewPool& ZBNWKWebViewPool::sharedInstance()
{
    // Created on first use and never deleted, so the destructor never runs for the shared pool.
    static auto* pool = new ZBNWKWebViewPool;
    return *pool;
}

ZBNWKWebViewPool::ZBNWKWebViewPool()
{
    base::NotificationCenter::defaultCenter().addObserver(this, memoryWarningNotification, [this](const base::Notification&) {
        _clearReusableWebViews();
    });
}

ZBNWKWebViewPool::~ZBNWKWebViewPool()
{
    base::NotificationCenter::defaultCenter().removeObserver(this);
}

std::shared_ptr<ZBNWKWebView> ZBNWKWebViewPool::build()
{
    ++m_built;
    return ZBNWKWebView::make(ui::Rect {});
}

void ZBNWKWebViewPool::_prepareReuseWebView()
{
    if (!m_prepare)
        return;
    // m_prepare is checked when the block is scheduled, not when it runs.
    base::MainQueue::async([this] {
        auto webView = build();
        // The engine makes a web view's page in the web process at its first load: the reuse
        // page does that now, so the view waits ready, on the reuse page, for its first taker.
        webView->loadReusePage();
        // The lock is taken only after loadReusePage has returned.
        std::lock_guard lock(m_lock);
        m_reusableWebViewSet.push_back(std::move(webView));
    });
}

std::shared_ptr<ZBNWKWebView> ZBNWKWebViewPool::getReusedWebViewForHolder(const std::shared_ptr<ui::Object>& holder)
{
    if (!holder)
        return nullptr;
    Nesting nesting(*this, "a lend");
    _tryCompactWeakHolders();
    std::shared_ptr<ZBNWKWebView> webView;
    {
        std::lock_guard lock(m_lock);
        if (!m_reusableWebViewSet.empty()) {
            webView = m_reusableWebViewSet.front();
            // Lending is first-in, first-out: with views A then B parked, A is lent first.
            m_reusableWebViewSet.erase(m_reusableWebViewSet.begin());
        }
    }
    if (webView) {
        webView->webViewWillReuse();
    } else {
        webView = build();
    }
    // The holder is set before the view joins the visible set; later sweeps treat a null
    // holderObject as abandoned.
    webView->setHolderObject(holder);
    std::lock_guard lock(m_lock);
    m_visiableWebViewSet.push_back(webView);
    return webView;
}

void ZBNWKWebViewPool::recycleReusedWebView(const std::shared_ptr<ZBNWKWebView>& webView)
{
    if (!webView)
        return;
    Nesting nesting(*this, "a give-back");
    {
        std::lock_guard lock(m_lock);
        auto it = std::find(m_visiableWebViewSet.begin(), m_visiableWebViewSet.end(), webView);
        // A view that is not in the visible set returns here without webViewEndReuse, so giving
        // back the same view twice parks it only once.
        if (it == m_visiableWebViewSet.end())
            return;
        m_visiableWebViewSet.erase(it);
    }
    webView->webViewEndReuse();
    std::lock_guard lock(m_lock);
    m_reusableWebViewSet.push_back(webView);
}

void ZBNWKWebViewPool::_tryCompactWeakHolders()
{
    std::vector<std::shared_ptr<ZBNWKWebView>> orphans;
    {
        std::lock_guard lock(m_lock);
        for (auto& webView : m_visiableWebViewSet) {
            if (!webView->holderObject())
                orphans.push_back(webView);
        }
        // Uses the same test as the loop above under the same lock hold, so exactly the collected
        // orphans leave the set.
        std::erase_if(m_visiableWebViewSet, [](auto& webView) { return !webView->holderObject(); });
    }
    for (auto& webView : orphans)
        webView->webViewEndReuse();
    std::lock_guard lock(m_lock);
    m_reusableWebViewSet.insert(m_reusableWebViewSet.end(), orphans.begin(), orphans.end());
}

void ZBNWKWebViewPool::_clearReusableWebViews()
{
    Nesting nesting(*this, "a purge");
    _tryCompactWeakHolders();
    std::vector<std::shared_ptr<ZBNWKWebView>> dropped;
    {
        std::lock_guard lock(m_lock);
        dropped.swap(m_reusableWebViewSet);
    }
    // Released outside the lock: a web view's teardown runs its own code.
}

void ZBNWKWebViewPool::cleanReusableViews()
{
    _clearReusableWebViews();
}

std::vector<std::shared_ptr<ZBNWKWebView>> ZBNWKWebViewPool::visiableWebViewSet() const
{
    std::lock_guard lock(m_lock);
    return m_visiableWebViewSet;
}

std::vector<std::shared_ptr<ZBNWKWebView>> ZBNWKWebViewPool::reusableWebViewSet() const
{
    std::lock_guard lock(m_lock);
    return m_reusableWebViewSet;
}
