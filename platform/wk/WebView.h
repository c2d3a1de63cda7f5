#pragma once

// The WebKit-style web view of the platform: a view that shows web content from an engine that
// the backend provides (WebKitGTK in the application, a scripted engine in tests).
#include "base/Json.h"
#include "ui/View.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace wk {

class WebView;

struct URLRequest {
    std::string url;
    static URLRequest withURL(std::string url) { return { std::move(url) }; }
};

struct Error {
    int code { 0 };
    std::string domain;
    std::string description;
};

using ScriptCompletion = std::function<void(const std::optional<base::Json>& result, const std::optional<Error>& error)>;

struct UserScript {
    enum class InjectionTime { AtDocumentStart, AtDocumentEnd };
    std::string source;
    InjectionTime injectionTime { InjectionTime::AtDocumentEnd };
    bool forMainFrameOnly { true };
};

struct WebViewConfiguration {
    bool allowsInlineMediaPlayback { false };
    bool allowsPictureInPictureMediaPlayback { false };
    std::vector<UserScript> userScripts;
};

// What a backend supplies for one web view.
class WebViewEngine {
public:
    virtual ~WebViewEngine() = default;
    virtual void load(const URLRequest&) = 0;
    virtual void setCustomUserAgent(const std::string&) = 0;
    virtual std::string url() const = 0;
    virtual void evaluateJavaScript(const std::string& script, ScriptCompletion) = 0;
    // Evaluates and waits for the result (the legacy view's synchronous road); nothing on
    // failure or time-out.
    virtual std::optional<base::Json> evaluateJavaScriptSynchronously(const std::string& script, double timeout) = 0;
};

class WebViewEngineFactory {
public:
    virtual ~WebViewEngineFactory() = default;
    virtual std::unique_ptr<WebViewEngine> makeEngine(WebView&, const WebViewConfiguration&) = 0;
    // The engine's own default user agent, as its pages report in navigator.userAgent.
    virtual std::string defaultUserAgent() = 0;

    static WebViewEngineFactory& current();
    static void install(std::shared_ptr<WebViewEngineFactory>);
};

class WebView : public ui::View {
public:
    static std::shared_ptr<WebView> make(ui::Rect frame, WebViewConfiguration configuration = {});
    WebView(ui::Rect frame, WebViewConfiguration configuration);
    ~WebView() override;
    const char* className() const override { return "WKWebView"; }

    const WebViewConfiguration& configuration() const { return m_configuration; }
    void loadRequest(const URLRequest&);
    std::string URL() const;
    const std::string& customUserAgent() const { return m_customUserAgent; }
    void setCustomUserAgent(std::string);
    void evaluateJavaScript(const std::string& script, ScriptCompletion = {});

    WebViewEngine* engine();

private:
    WebViewConfiguration m_configuration;
    std::string m_customUserAgent;
    std::unique_ptr<WebViewEngine> m_engine;
};

} // namespace wk

namespace wk {

// The legacy web view of the platform (the older delegate shape). Its script evaluation is
// synchronous: the main context runs until the result arrives or a time-out passes, so a hung
// page cannot freeze the app. It applies the registered "UserAgent" default when made.
class LegacyWebView : public WebView {
public:
    static std::shared_ptr<LegacyWebView> make(ui::Rect frame);
    explicit LegacyWebView(ui::Rect frame);
    const char* className() const override { return "UIWebView"; }

    // The script's result as text; empty when it fails or times out.
    std::string stringByEvaluatingJavaScriptFromString(const std::string& script);
};

} // namespace wk
