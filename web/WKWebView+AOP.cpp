#include "web/WKWebView+AOP.h"

namespace {

wk::WebView::EvaluationHook previousEvaluation = nullptr;

// Runs at load, before main: the web view's evaluation becomes the wrapper.
struct Registrar {
    Registrar() { WKWebView_AOP::load(); }
} registrar;

} // namespace

void WKWebView_AOP::load()
{
    if (previousEvaluation)
        return;
    previousEvaluation = wk::WebView::exchangeEvaluationHook(&WKWebView_AOP::evaluateJavaScript);
}

bool WKWebView_AOP::isLoaded()
{
    return previousEvaluation != nullptr && wk::WebView::evaluationHook() == &WKWebView_AOP::evaluateJavaScript;
}

void WKWebView_AOP::aop_EvaluateJavaScript(wk::WebView& webView, const std::string& script, wk::ScriptCompletion completionHandler)
{
    if (previousEvaluation)
        previousEvaluation(webView, script, std::move(completionHandler));
    else
        webView.platformEvaluateJavaScript(script, std::move(completionHandler));
}

void WKWebView_AOP::evaluateJavaScript(wk::WebView& webView, const std::string& script, wk::ScriptCompletion completionHandler)
{
    // The strong reference lives in the completion: until the engine has run it (or dropped
    // it), the web view cannot go away. A view that no shared owner holds is passed as is.
    auto strongSelf = std::dynamic_pointer_cast<wk::WebView>(webView.weak_from_this().lock());
    aop_EvaluateJavaScript(webView, script,
        [strongSelf, completionHandler = std::move(completionHandler)](const std::optional<base::Json>& result, const std::optional<wk::Error>& error) {
            if (strongSelf)
                (void)strongSelf->title();
            if (completionHandler)
                completionHandler(result, error);
        });
}
