#pragma once

// An extension of the web view: once switched on for a web view, a dispatcher becomes its
// navigation delegate and hands every navigation event to a main delegate and to extra
// delegates (the web view's former delegate among them). Its state lives in a side table keyed
// by the web view and goes with the web view.
#include "web/kit/_WKWebViewDelegateDispatcher.h"
#include "wk/WebView.h"

#include <memory>

struct WKWebView_ExternalNavigationDelegates {
    static void useExternalNavigationDelegate(wk::WebView&);
    static void unUseExternalNavigationDelegate(wk::WebView&);

    // While the fan-out is off there is no dispatcher: these do nothing, or answer nothing.
    static void setMainNavigationDelegate(wk::WebView&, std::weak_ptr<wk::NavigationDelegate>);
    static std::shared_ptr<wk::NavigationDelegate> mainNavigationDelegate(wk::WebView&);
    static void addExternalNavigationDelegate(wk::WebView&, const std::shared_ptr<wk::NavigationDelegate>&);
    static void removeExternalNavigationDelegate(wk::WebView&, const std::shared_ptr<wk::NavigationDelegate>&);
    static bool containsExternalNavigationDelegate(wk::WebView&, const std::shared_ptr<wk::NavigationDelegate>&);
    static void clearExternalNavigationDelegates(wk::WebView&);

    // The three stored values.
    static bool isUseExternalDelegate(wk::WebView&);
    static void setIsUseExternalDelegate(wk::WebView&, bool);
    static std::shared_ptr<_WKWebViewDelegateDispatcher> delegateDispatcher(wk::WebView&);
    static void setDelegateDispatcher(wk::WebView&, std::shared_ptr<_WKWebViewDelegateDispatcher>);
    static std::shared_ptr<wk::NavigationDelegate> originalNavigationDelegate(wk::WebView&);
    static void setOriginalNavigationDelegate(wk::WebView&, std::shared_ptr<wk::NavigationDelegate>);

    // Drops the web view's stored values at once (its destructor, where it can no longer be
    // told apart from a new web view at the same address).
    static void forget(const wk::WebView*);
};
