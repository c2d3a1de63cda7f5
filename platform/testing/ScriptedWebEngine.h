#pragma once

// The test backend's web engine: no page is rendered; tests drive it through the requests it
// records and the answers they script.
#include "wk/WebView.h"

#include <functional>
#include <map>
#include <vector>

namespace testbackend {

class ScriptedWebEngine final : public wk::WebViewEngine {
public:
    explicit ScriptedWebEngine(wk::WebView& owner) : m_owner(owner) { }
    ~ScriptedWebEngine() override;

    void load(const wk::URLRequest&) override;
    void setCustomUserAgent(const std::string& agent) override { m_userAgent = agent; }
    std::string url() const override { return m_url; }
    void evaluateJavaScript(const std::string& script, wk::ScriptCompletion) override;
    std::optional<base::Json> evaluateJavaScriptSynchronously(const std::string& script, double timeout) override;

    const std::vector<std::string>& loadedURLs() const { return m_loads; }
    const std::string& userAgent() const { return m_userAgent; }
    const std::vector<std::string>& evaluatedScripts() const { return m_scripts; }

    static ScriptedWebEngine* forView(wk::WebView&);

private:
    wk::WebView& m_owner;
    std::string m_url;
    std::string m_userAgent;
    std::vector<std::string> m_loads;
    std::vector<std::string> m_scripts;
};

class ScriptedWebEngineFactory final : public wk::WebViewEngineFactory {
public:
    std::unique_ptr<wk::WebViewEngine> makeEngine(wk::WebView&, const wk::WebViewConfiguration&) override;
    std::string defaultUserAgent() override { return engineUserAgent(); }

    // The user agent the scripted engine's pages report.
    static const std::string& engineUserAgent();
};

} // namespace testbackend
