// The legacy web view: the engine's events in the older delegate shape, and what the view does
// by itself (script panels, new windows in the same view, system addresses).
#include "wk/LegacyWebView.h"

#include "base/RunLoop.h"
#include "base/URL.h"
#include "ui/Application.h"
#include "ui/ViewController.h"
#include "ui/Window.h"
#include "wk/ScriptPanels.h"

#include <algorithm>
#include <utility>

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

    // The schemes the legacy view hands to the system by itself.
    constexpr std::string_view systemSchemes[] { "tel", "mailto", "sms" };

    // The engine's events, told to a legacy web view's delegate in the older shape, and what
    // the view does by itself besides. It keeps no state: the web view it is given is always a
    // legacy one.
    class LegacyEvents final : public NavigationDelegate, public ScriptPanels {
    public:
        LegacyEvents()
            : ScriptPanels(ScriptPanelSet::titledWithHost())
        {
        }

        void decidePolicyForNavigationAction(WebView& view, const NavigationAction& action, DecisionHandler decisionHandler) override
        {
            auto& legacy = static_cast<LegacyWebView&>(view);
            // One view, no windows: the request loads here, and is asked about then.
            if (!action.targetFrame) {
                legacy.loadNewWindowRequest(action);
                decisionHandler(NavigationActionPolicy::Cancel);
                return;
            }
            NavigationAction asked = action;
            if (auto origin = legacy.takeNewWindowAction(action.request.url)) {
                asked.navigationType = origin->navigationType;
                asked.isUserGesture = origin->isUserGesture;
            }
            URLRequest request = asked.request;
            const bool topLevel = asked.targetFrame->isMainFrame;
            request.mainDocumentURL = topLevel ? request.url : view.URL();
            bool start = true;
            if (auto delegate = legacy.delegate())
                start = delegate->shouldStartLoadWithRequest(legacy, request, legacyNavigationType(asked));
            if (start && LegacyWebView::isSystemAddress(request.url)) {
                // No page shows these: the system's handler takes them. A frame inside the page
                // that navigates by itself launches nothing.
                if (topLevel || asked.isUserGesture)
                    ui::Application::shared().openURL(request.url);
                start = false;
            }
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

        // ^UIDelegate
        std::shared_ptr<WebView> createWebViewWithConfiguration(WebView& view, const WebViewConfiguration&, const NavigationAction& action, const WindowFeatures&) override
        {
            static_cast<LegacyWebView&>(view).loadNewWindowRequest(action);
            return nullptr;
        }
        // ^ScriptPanels: over the root of the view's window (the key window when it is in
        // none), unless something is already presented over that root.
        std::shared_ptr<ui::ViewController> scriptPanelPresenter(WebView& view) override
        {
            std::shared_ptr<ui::ViewController> root;
            if (auto* window = view.window())
                root = window->rootViewController();
            else if (auto key = ui::Window::keyWindow())
                root = key->rootViewController();
            if (!root || root->presentedViewController())
                return nullptr;
            return root;
        }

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
    setUIDelegate(legacyEvents());
}

bool LegacyWebView::isSystemAddress(std::string_view address)
{
    const std::string scheme = base::URL::schemeOf(address);
    return std::find(std::begin(systemSchemes), std::end(systemSchemes), scheme) != std::end(systemSchemes);
}

void LegacyWebView::loadNewWindowRequest(const NavigationAction& action)
{
    // A window opened without an address has nothing to load.
    if (action.request.url.empty() || action.request.url == "about:blank")
        return;
    m_newWindowAction = action;
    // Not inside the engine's own question: it takes a new load once it has its answer.
    std::weak_ptr<ui::Object> weakSelf = weak_from_this();
    base::MainQueue::async([weakSelf, request = action.request] {
        if (auto self = std::static_pointer_cast<LegacyWebView>(weakSelf.lock()))
            self->loadRequest(request);
    });
}

std::optional<NavigationAction> LegacyWebView::takeNewWindowAction(const std::string& address)
{
    auto origin = std::exchange(m_newWindowAction, std::nullopt);
    // The engine may write the address in its normal form (a host gets its "/").
    auto same = [](std::string_view a, std::string_view b) {
        return a == b || (a.size() + 1 == b.size() && b.back() == '/' && b.starts_with(a)) || (b.size() + 1 == a.size() && a.back() == '/' && a.starts_with(b));
    };
    if (!origin || !same(origin->request.url, address))
        return std::nullopt;
    return origin;
}

std::string LegacyWebView::stringByEvaluatingJavaScriptFromString(const std::string& script)
{
    auto result = engine()->evaluateJavaScriptSynchronously(script, scriptTimeout);
    if (!result || result->is_null())
        return {};
    return result->is_string() ? result->get<std::string>() : result->dump();
}

} // namespace wk
