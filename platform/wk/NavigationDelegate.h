#pragma once

// What a web view tells its navigation delegate, and the delegate's decisions.
#include "wk/Error.h"
#include "wk/Navigation.h"

namespace wk {

class WebView;

// The optional methods of a navigation delegate, for callers that must know which of them a
// delegate implements (the fan-out of one web view's events to several delegates).
enum class NavigationDelegateMethod {
    DecidePolicyForNavigationAction,
    DecidePolicyForNavigationResponse,
    DidStartProvisionalNavigation,
    DidReceiveServerRedirectForProvisionalNavigation,
    DidFailProvisionalNavigation,
    DidCommitNavigation,
    DidFinishNavigation,
    DidFailNavigation,
    WebContentProcessDidTerminate,
};

// Implemented by a delegate that tells which methods it implements; a delegate without it is
// taken to implement them all.
class NavigationDelegateMethods {
public:
    virtual ~NavigationDelegateMethods() = default;
    virtual bool respondsToNavigationMethod(NavigationDelegateMethod) const = 0;
};

class NavigationDelegate;
bool respondsTo(const NavigationDelegate&, NavigationDelegateMethod);

// Every method is optional; the empty bodies answer nothing, so dropped handlers allow.
class NavigationDelegate {
public:
    virtual ~NavigationDelegate() = default;
    virtual void decidePolicyForNavigationAction(WebView&, const NavigationAction&, DecisionHandler) { }
    virtual void decidePolicyForNavigationResponse(WebView&, const NavigationResponse&, ResponseDecisionHandler) { }
    virtual void webViewWebContentProcessDidTerminate(WebView&) { }
    virtual void didStartProvisionalNavigation(WebView&, const Navigation&) { }
    virtual void didReceiveServerRedirectForProvisionalNavigation(WebView&, const Navigation&) { }
    virtual void didCommitNavigation(WebView&, const Navigation&) { }
    virtual void didFinishNavigation(WebView&, const Navigation&) { }
    virtual void didFailProvisionalNavigation(WebView&, const Navigation&, const Error&) { }
    virtual void didFailNavigation(WebView&, const Navigation&, const Error&) { }
};

} // namespace wk
