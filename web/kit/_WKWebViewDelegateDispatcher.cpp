/*
 * Fans one web view's navigation callbacks out to a weakly held main delegate and a list of weakly
 * held extra delegates. The add, remove and contain methods keep that list free of nulls and
 * duplicates. Each policy question goes to exactly one delegate, picked by policyDelegate. Each
 * event goes to every delegate that implements it, in the order eventDelegates gives. Both build
 * on weakNavigationDelegates, so delegates that have gone away are skipped without any
 * bookkeeping.
 */
#include "web/kit/_WKWebViewDelegateDispatcher.h"

#include "ui/Device.h"

#include <algorithm>

using Method = wk::NavigationDelegateMethod;

void _WKWebViewDelegateDispatcher::addNavigationDelegate(const std::shared_ptr<wk::NavigationDelegate>& delegate)
{
    // A null delegate is ignored, and so is one already present. Adding the same delegate twice
    // keeps a single entry at the place of its first add.
    if (!delegate || containNavigationDelegate(delegate))
        return;
    m_weakNavigationDelegates.push_back(delegate);
}

void _WKWebViewDelegateDispatcher::removeNavigationDelegate(const std::shared_ptr<wk::NavigationDelegate>& delegate)
{
    if (!delegate)
        return;
    // Besides the given delegate, this also drops every entry whose object has gone away, so a
    // removal doubles as a cleanup of the stored list.
    std::erase_if(m_weakNavigationDelegates, [&](auto& member) {
        auto alive = member.lock();
        return !alive || alive == delegate;
    });
}

bool _WKWebViewDelegateDispatcher::containNavigationDelegate(const std::shared_ptr<wk::NavigationDelegate>& delegate) const
{
    if (!delegate)
        return false;
    // An expired entry locks to null, which never equals the non-null delegate checked above, so
    // dead entries never count as a match.
    return std::any_of(m_weakNavigationDelegates.begin(), m_weakNavigationDelegates.end(),
        [&](auto& member) { return member.lock() == delegate; });
}

void _WKWebViewDelegateDispatcher::removeAllNavigationDelegate()
{
    // Only the extra delegates are cleared; the main delegate stays set.
    m_weakNavigationDelegates.clear();
}

std::vector<std::shared_ptr<wk::NavigationDelegate>> _WKWebViewDelegateDispatcher::weakNavigationDelegates() const
{
    std::vector<std::shared_ptr<wk::NavigationDelegate>> members;
    // Dead entries are skipped here but stay stored until a removeNavigationDelegate call prunes
    // them.
    for (auto& member : m_weakNavigationDelegates) {
        if (auto alive = member.lock())
            members.push_back(std::move(alive));
    }
    return members;
}

std::shared_ptr<wk::NavigationDelegate> _WKWebViewDelegateDispatcher::policyDelegate(Method method) const
{
    // The main delegate is asked first and shadows the extras. For example, if the main delegate
    // and two extras all implement the action policy, only the main delegate gets the handler.
    if (auto main = mainNavigationDelegate(); main && wk::respondsTo(*main, method))
        return main;
    for (auto& member : weakNavigationDelegates()) {
        if (wk::respondsTo(*member, method))
            return member;
    }
    return nullptr;
}

std::vector<std::shared_ptr<wk::NavigationDelegate>> _WKWebViewDelegateDispatcher::eventDelegates(Method method) const
{
    // A snapshot: a delegate may add or remove delegates while it handles the event.
    std::vector<std::shared_ptr<wk::NavigationDelegate>> delegates;
    if (auto main = mainNavigationDelegate(); main && wk::respondsTo(*main, method))
        delegates.push_back(std::move(main));
    for (auto& member : weakNavigationDelegates()) {
        if (wk::respondsTo(*member, method))
            delegates.push_back(std::move(member));
    }
    return delegates;
}

void _WKWebViewDelegateDispatcher::decidePolicyForNavigationAction(wk::WebView& webView, const wk::NavigationAction& action, wk::DecisionHandler handler)
{
    // One answer per decision: the handler goes to one delegate only; when nobody takes the
    // question, or the one who does drops the handler, the navigation is allowed.
    if (auto delegate = policyDelegate(Method::DecidePolicyForNavigationAction))
        delegate->decidePolicyForNavigationAction(webView, action, std::move(handler));
    else
        handler(wk::NavigationActionPolicy::Allow);
}

void _WKWebViewDelegateDispatcher::decidePolicyForNavigationResponse(wk::WebView& webView, const wk::NavigationResponse& response, wk::ResponseDecisionHandler handler)
{
    // The fallback lets the response through only when its MIME type can be shown. For example, a
    // type the engine cannot render is cancelled.
    if (auto delegate = policyDelegate(Method::DecidePolicyForNavigationResponse))
        delegate->decidePolicyForNavigationResponse(webView, response, std::move(handler));
    else
        handler(response.canShowMIMEType ? wk::NavigationResponsePolicy::Allow : wk::NavigationResponsePolicy::Cancel);
}

void _WKWebViewDelegateDispatcher::didStartProvisionalNavigation(wk::WebView& webView, const wk::Navigation& navigation)
{
    // The main delegate comes first, then the extras in insertion order. The loop runs over a
    // snapshot, so changes made by a delegate during the event apply only from the next event on.
    for (auto& delegate : eventDelegates(Method::DidStartProvisionalNavigation))
        delegate->didStartProvisionalNavigation(webView, navigation);
}

void _WKWebViewDelegateDispatcher::didReceiveServerRedirectForProvisionalNavigation(wk::WebView& webView, const wk::Navigation& navigation)
{
    for (auto& delegate : eventDelegates(Method::DidReceiveServerRedirectForProvisionalNavigation))
        delegate->didReceiveServerRedirectForProvisionalNavigation(webView, navigation);
}

void _WKWebViewDelegateDispatcher::didFailProvisionalNavigation(wk::WebView& webView, const wk::Navigation& navigation, const wk::Error& error)
{
    for (auto& delegate : eventDelegates(Method::DidFailProvisionalNavigation))
        delegate->didFailProvisionalNavigation(webView, navigation, error);
}

void _WKWebViewDelegateDispatcher::didCommitNavigation(wk::WebView& webView, const wk::Navigation& navigation)
{
    for (auto& delegate : eventDelegates(Method::DidCommitNavigation))
        delegate->didCommitNavigation(webView, navigation);
}

void _WKWebViewDelegateDispatcher::didFinishNavigation(wk::WebView& webView, const wk::Navigation& navigation)
{
    for (auto& delegate : eventDelegates(Method::DidFinishNavigation))
        delegate->didFinishNavigation(webView, navigation);
}

void _WKWebViewDelegateDispatcher::didFailNavigation(wk::WebView& webView, const wk::Navigation& navigation, const wk::Error& error)
{
    for (auto& delegate : eventDelegates(Method::DidFailNavigation))
        delegate->didFailNavigation(webView, navigation, error);
}

void _WKWebViewDelegateDispatcher::webViewWebContentProcessDidTerminate(wk::WebView& webView)
{
    // Systems before 9 have no such event.
    if (ui::Device::current().systemMajor < 9)
        return;
    // The event is never delivered when the system major version is below 9.
    for (auto& delegate : eventDelegates(Method::WebContentProcessDidTerminate))
        delegate->webViewWebContentProcessDidTerminate(webView);
}
