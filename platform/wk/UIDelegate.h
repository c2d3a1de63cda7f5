#pragma once

// The page's panels (alert, confirmation, prompt) and new-window requests, answered by the
// web view's UI delegate.
#include "wk/AnswerOnce.h"
#include "wk/Navigation.h"
#include "wk/WebViewConfiguration.h"
#include <memory>
#include <optional>
#include <string>

namespace wk {

class WebView;

// Panel answers; dropped without an answer: the alert is done, the confirmation is NO, the
// prompt answers no text.
using AlertCompletion = AnswerOnce<>;
using ConfirmCompletion = AnswerOnce<bool>;
using PromptCompletion = AnswerOnce<std::optional<std::string>>;


class UIDelegate {
public:
    virtual ~UIDelegate() = default;
    // A web view for a new-window request, or null for none.
    virtual std::shared_ptr<WebView> createWebViewWithConfiguration(WebView&, const WebViewConfiguration&, const NavigationAction&, const WindowFeatures&) { return nullptr; }
    virtual void runJavaScriptAlertPanelWithMessage(WebView&, const std::string& message, const FrameInfo&, AlertCompletion) { }
    virtual void runJavaScriptConfirmPanelWithMessage(WebView&, const std::string& message, const FrameInfo&, ConfirmCompletion) { }
    virtual void runJavaScriptTextInputPanelWithPrompt(WebView&, const std::string& prompt, const std::string& defaultText, const FrameInfo&, PromptCompletion) { }
};

} // namespace wk
