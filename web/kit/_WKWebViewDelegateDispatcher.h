#pragma once

// The navigation delegate that the fan-out installs on a web view: it hands every navigation
// event to a main delegate and then to extra delegates, and each policy question to exactly one
// of them, so several objects can follow one web view's navigation.
#include "wk/WebView.h"

#include <memory>
#include <vector>

class _WKWebViewDelegateDispatcher final : public wk::NavigationDelegate {
public:
    std::shared_ptr<wk::NavigationDelegate> mainNavigationDelegate() const { return m_mainNavigationDelegate.lock(); }
    void setMainNavigationDelegate(std::weak_ptr<wk::NavigationDelegate> delegate) { m_mainNavigationDelegate = std::move(delegate); }

    // The extra delegates, held weakly and kept in the order they were added; a delegate that
    // goes away leaves by itself.
    void addNavigationDelegate(const std::shared_ptr<wk::NavigationDelegate>&);
    void removeNavigationDelegate(const std::shared_ptr<wk::NavigationDelegate>&);
    bool containNavigationDelegate(const std::shared_ptr<wk::NavigationDelegate>&) const;
    void removeAllNavigationDelegate();
    // The living extra delegates, in insertion order.
    std::vector<std::shared_ptr<wk::NavigationDelegate>> weakNavigationDelegates() const;

    // ^wk::NavigationDelegate
    void decidePolicyForNavigationAction(wk::WebView&, const wk::NavigationAction&, wk::DecisionHandler) override;
    void decidePolicyForNavigationResponse(wk::WebView&, const wk::NavigationResponse&, wk::ResponseDecisionHandler) override;
    void didStartProvisionalNavigation(wk::WebView&, const wk::Navigation&) override;
    void didReceiveServerRedirectForProvisionalNavigation(wk::WebView&, const wk::Navigation&) override;
    void didFailProvisionalNavigation(wk::WebView&, const wk::Navigation&, const wk::Error&) override;
    void didCommitNavigation(wk::WebView&, const wk::Navigation&) override;
    void didFinishNavigation(wk::WebView&, const wk::Navigation&) override;
    void didFailNavigation(wk::WebView&, const wk::Navigation&, const wk::Error&) override;
    void webViewWebContentProcessDidTerminate(wk::WebView&) override;

private:
    // Who answers a policy question: the main delegate when it implements it, else the first
    // extra delegate (in insertion order) that does; nobody leaves the default answer.
    std::shared_ptr<wk::NavigationDelegate> policyDelegate(wk::NavigationDelegateMethod) const;
    // The main delegate (when it implements the event), then every extra delegate that does.
    std::vector<std::shared_ptr<wk::NavigationDelegate>> eventDelegates(wk::NavigationDelegateMethod) const;

    std::weak_ptr<wk::NavigationDelegate> m_mainNavigationDelegate;
    std::vector<std::weak_ptr<wk::NavigationDelegate>> m_weakNavigationDelegates;
};
