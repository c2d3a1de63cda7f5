#include "wk/LegacyWebView.h"

namespace wk {

namespace {

    WebViewNavigationType legacyNavigationType(const NavigationAction& action)
    {
        switch (action.navigationType) {
        case NavigationType::LinkActivated:
            return action.isUserGesture ? WebViewNavigationType::LinkClicked : WebViewNavigationType::Other;
        case NavigationType::FormSubmitted:
            return action.isUserGesture ? WebViewNavigationType::FormSubmitted : WebViewNavigationType::Other;
        case NavigationType::BackForward:
            return WebViewNavigationType::BackForward;
        case NavigationType::Reload:
            return WebViewNavigationType::Reload;
        case NavigationType::FormResubmitted:
            return WebViewNavigationType::FormResubmitted;
        case NavigationType::Other:
            break;
        }
        return WebViewNavigationType::Other;
    }

    // The engine's events, told to a legacy web view's delegate in the older shape. It keeps no
    // state: the web view it is given is always a legacy one.
    class LegacyEvents final : public NavigationDelegate {
    public:
        void decidePolicyForNavigationAction(WebView& view, const NavigationAction& action, DecisionHandler decisionHandler) override
        {
            auto& legacy = static_cast<LegacyWebView&>(view);
            auto delegate = legacy.delegate();
            if (!delegate) {
                decisionHandler(NavigationActionPolicy::Allow);
                return;
            }
            URLRequest request = action.request;
            // A new window's load and a top-level load are documents of their own.
            const bool topLevel = !action.targetFrame || action.targetFrame->isMainFrame;
            request.mainDocumentURL = topLevel ? request.url : view.URL();
            const bool start = delegate->shouldStartLoadWithRequest(legacy, request, legacyNavigationType(action));
            decisionHandler(start ? NavigationActionPolicy::Allow : NavigationActionPolicy::Cancel);
        }
        void didStartProvisionalNavigation(WebView& view, const Navigation&) override
        {
            auto& legacy = static_cast<LegacyWebView&>(view);
            if (auto delegate = legacy.delegate())
                delegate->webViewDidStartLoad(legacy);
        }
        void didFinishNavigation(WebView& view, const Navigation&) override
        {
            auto& legacy = static_cast<LegacyWebView&>(view);
            if (auto delegate = legacy.delegate())
                delegate->webViewDidFinishLoad(legacy);
        }
        void didFailProvisionalNavigation(WebView& view, const Navigation&, const Error& error) override { fail(view, error); }
        void didFailNavigation(WebView& view, const Navigation&, const Error& error) override { fail(view, error); }

    private:
        static void fail(WebView& view, const Error& error)
        {
            auto& legacy = static_cast<LegacyWebView&>(view);
            if (auto delegate = legacy.delegate())
                delegate->didFailLoadWithError(legacy, error);
        }
    };

    std::shared_ptr<LegacyEvents> legacyEvents()
    {
        static auto events = std::make_shared<LegacyEvents>();
        return events;
    }

} // namespace

std::shared_ptr<LegacyWebView> LegacyWebView::make(ui::Rect frame)
{
    return std::make_shared<LegacyWebView>(frame);
}

LegacyWebView::LegacyWebView(ui::Rect frame)
    : WebView(frame, WebViewConfiguration {})
{
    setNavigationDelegate(legacyEvents());
}

std::string LegacyWebView::stringByEvaluatingJavaScriptFromString(const std::string& script)
{
    auto result = engine()->evaluateJavaScriptSynchronously(script, scriptTimeout);
    if (!result || result->is_null())
        return {};
    return result->is_string() ? result->get<std::string>() : result->dump();
}

} // namespace wk
