/*
 * Builds a web view's user agent from a type and a text, then applies it. On system major version
 * 9 and later it goes straight to the one view; before that it is registered as the "UserAgent"
 * entry of the standard user defaults.
 */
#include "web/kit/WKWebView+SyncUserAgent.h"

#include "base/Log.h"
#include "base/UserDefaults.h"
#include "ui/Device.h"

void WKWebView_SyncUserAgent::syncCustomUserAgentWithType(wk::WebView& webView, long type, const std::string& customUserAgent)
{
    // An empty text is refused for every type, type 0 included, with only a log line.
    if (customUserAgent.empty()) {
        base::log("WKWebView (SyncConfigUserAgent) config with invalid string");
        return;
    }
    std::string agent;
    switch (type) {
    case 0:
        agent = wk::WebViewEngineFactory::current().defaultUserAgent();
        break;
    case 1:
        agent = customUserAgent;
        break;
    case 2:
        agent = wk::WebViewEngineFactory::current().defaultUserAgent() + "-" + customUserAgent;
        break;
    default:
        base::log("WKWebView (SyncConfigUA) config with invalid type :" + std::to_string(type));
        return;
    }
    if (ui::Device::current().systemMajor >= 9) {
        webView.setCustomUserAgent(agent);
        return;
    }
    base::UserDefaults::standardUserDefaults().registerDefaults({ { "UserAgent", agent } });
}
