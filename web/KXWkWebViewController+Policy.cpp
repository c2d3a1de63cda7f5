// The page's answers to the engine: which navigations load in the page and which go to the
// system, new-window requests, and the script panels.
#include "web/KXWkWebViewController.h"

const char* const KXWkWebViewController::shoppingClickThroughPrefix = "tbopen://m.taobao.com/tbopen/index.html";

void KXWkWebViewController::decidePolicyForNavigationAction(wk::WebView&, const wk::NavigationAction&, wk::DecisionHandler decisionHandler) { decisionHandler(wk::NavigationActionPolicy::Allow); }
void KXWkWebViewController::didReceiveServerRedirectForProvisionalNavigation(wk::WebView&, const wk::Navigation&) { }
std::shared_ptr<wk::WebView> KXWkWebViewController::createWebViewWithConfiguration(wk::WebView&, const wk::WebViewConfiguration&, const wk::NavigationAction&, const wk::WindowFeatures&) { return nullptr; }
void KXWkWebViewController::runJavaScriptAlertPanelWithMessage(wk::WebView&, const std::string&, const wk::FrameInfo&, wk::AlertCompletion completion) { completion(); }
void KXWkWebViewController::runJavaScriptConfirmPanelWithMessage(wk::WebView&, const std::string&, const wk::FrameInfo&, wk::ConfirmCompletion completion) { completion(false); }
void KXWkWebViewController::runJavaScriptTextInputPanelWithPrompt(wk::WebView&, const std::string&, const std::string&, const wk::FrameInfo&, wk::PromptCompletion completion) { completion(std::nullopt); }
