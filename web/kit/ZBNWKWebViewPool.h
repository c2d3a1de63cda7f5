#pragma once

// The process-wide pool of kit web views: an idle web view is lent to one holder at a time
// and parked again when given back; a web view whose holder went away without giving it back
// is taken back at the next lend or memory warning. Right after launch the pool builds one
// idle web view and has it load the reuse page, so its web process is running before anything
// asks for it.
//
// Everything runs on the main thread. The sets are guarded by a lock that is never held while
// a web view runs its own code, so a give-back or lend made from inside one (a delegate told
// of a stopped load, say) is handled, not deadlocked; such a nested call is logged.
#include "web/kit/ZBNWKWebView.h"

#include <memory>
#include <mutex>
#include <vector>

class ZBNWKWebViewPool {
public:
    static ZBNWKWebViewPool& sharedInstance();
    // The class-load hook: a one-shot observer of the launch's end that builds the idle web
    // view. Installed before main.
    static void load();
    static bool isLoaded();
    static void prepareWebView();

    // A web view lent to the holder; null for a null holder.
    std::shared_ptr<ZBNWKWebView> getReusedWebViewForHolder(const std::shared_ptr<ui::Object>& holder);
    // Gives a lent web view back; one this pool did not lend (or not now) is left alone.
    void recycleReusedWebView(const std::shared_ptr<ZBNWKWebView>&);
    void cleanReusableViews();

    void _tryCompactWeakHolders();
    void _clearReusableWebViews();
    void _prepareReuseWebView();

    std::vector<std::shared_ptr<ZBNWKWebView>> visiableWebViewSet() const;
    std::vector<std::shared_ptr<ZBNWKWebView>> reusableWebViewSet() const;
    bool prepare() const { return m_prepare; }
    void setPrepare(bool value) { m_prepare = value; }

    // How many web views the pool has built in this process.
    size_t builtCount() const { return m_built; }

    static constexpr const char* launchNotification = "UIApplicationDidFinishLaunchingNotification";
    static constexpr const char* memoryWarningNotification = "UIApplicationDidReceiveMemoryWarningNotification";

    ZBNWKWebViewPool();
    ~ZBNWKWebViewPool();

private:
    std::shared_ptr<ZBNWKWebView> build();
    struct Nesting;

    mutable std::mutex m_lock;
    std::vector<std::shared_ptr<ZBNWKWebView>> m_visiableWebViewSet;
    std::vector<std::shared_ptr<ZBNWKWebView>> m_reusableWebViewSet;
    bool m_prepare { true };
    size_t m_built { 0 };
    int m_depth { 0 };
};
