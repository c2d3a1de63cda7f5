#pragma once

// An extension of the web view: from before the process entry on, every script evaluation of
// every web view (subclasses included) passes a wrapper that keeps the web view alive until the
// script's completion has run.
#include "wk/WebView.h"

struct WKWebView_AOP {
    // Installs the wrapper as the web view's evaluation; run once, at load.
    static void load();
    static bool isLoaded();

    // The web view's own evaluation, as it was before the wrapper took its place.
    static void aop_EvaluateJavaScript(wk::WebView&, const std::string& script, wk::ScriptCompletion completionHandler);

    // The wrapper that web views run for evaluateJavaScript after load().
    static void evaluateJavaScript(wk::WebView&, const std::string& script, wk::ScriptCompletion completionHandler);
};
