#pragma once

// The WebKitGTK engine behind wk::WebView.
#include "wk/WebView.h"

#include <webkit2/webkit2.h>

namespace gtkbackend {

class WebKitEngine final : public wk::WebViewEngine {
public:
    WebKitEngine(wk::WebView&, const wk::WebViewConfiguration&);
    ~WebKitEngine() override;

    void load(const wk::URLRequest&) override;
    void setCustomUserAgent(const std::string&) override;
    std::string url() const override;
    void reload() override { webkit_web_view_reload(m_webView); }
    void goBack() override { webkit_web_view_go_back(m_webView); }
    void goForward() override { webkit_web_view_go_forward(m_webView); }
    bool canGoBack() const override { return webkit_web_view_can_go_back(m_webView); }
    bool canGoForward() const override { return webkit_web_view_can_go_forward(m_webView); }
    std::string title() const override { return {}; }
    double estimatedProgress() const override { return webkit_web_view_get_estimated_load_progress(m_webView); }
    void addUserScript(const wk::UserScript&) override { }
    void addScriptMessageHandler(const std::string&, wk::ScriptMessageHandler) override { }
    void evaluateJavaScript(const std::string& script, wk::ScriptCompletion) override;
    std::optional<base::Json> evaluateJavaScriptSynchronously(const std::string& script, double timeout) override;

    GtkWidget* widget() const { return GTK_WIDGET(m_webView); }
    static WebKitEngine* forView(wk::WebView&);

private:
    static void loadChanged(WebKitWebView*, WebKitLoadEvent, gpointer);

    wk::WebView& m_owner;
    WebKitWebView* m_webView { nullptr };
    bool m_loadedAnything { false };
    bool m_loading { false };
};

class WebKitEngineFactory final : public wk::WebViewEngineFactory {
public:
    std::unique_ptr<wk::WebViewEngine> makeEngine(wk::WebView&, const wk::WebViewConfiguration&) override;
    std::string defaultUserAgent() override;
    void removeWebsiteData(const std::set<wk::WebsiteDataType>&, std::chrono::system_clock::time_point, std::function<void()> completion) override { if (completion) completion(); }
};

} // namespace gtkbackend
