#include "testing/ScriptedWebEngine.h"

#include "base/RunLoop.h"

namespace testbackend {

static std::map<wk::WebView*, ScriptedWebEngine*>& engines()
{
    // Never destroyed: engines may outlive static destruction at exit.
    static auto* table = new std::map<wk::WebView*, ScriptedWebEngine*>;
    return *table;
}

ScriptedWebEngine::~ScriptedWebEngine()
{
    engines().erase(&m_owner);
}

ScriptedWebEngine* ScriptedWebEngine::forView(wk::WebView& view)
{
    auto it = engines().find(&view);
    return it == engines().end() ? nullptr : it->second;
}

void ScriptedWebEngine::load(const wk::URLRequest& request)
{
    m_url = request.url;
    m_loads.push_back(request.url);
}

void ScriptedWebEngine::evaluateJavaScript(const std::string& script, wk::ScriptCompletion completion)
{
    m_scripts.push_back(script);
    auto answer = evaluateJavaScriptSynchronously(script, 0);
    base::MainQueue::async([completion = std::move(completion), answer] {
        if (completion)
            completion(answer, std::nullopt);
    });
}

std::optional<base::Json> ScriptedWebEngine::evaluateJavaScriptSynchronously(const std::string& script, double)
{
    if (script == "navigator.userAgent")
        return base::Json(m_userAgent.empty() ? ScriptedWebEngineFactory::engineUserAgent() : m_userAgent);
    return std::nullopt;
}

std::unique_ptr<wk::WebViewEngine> ScriptedWebEngineFactory::makeEngine(wk::WebView& view, const wk::WebViewConfiguration&)
{
    auto engine = std::make_unique<ScriptedWebEngine>(view);
    engines()[&view] = engine.get();
    return engine;
}

const std::string& ScriptedWebEngineFactory::engineUserAgent()
{
    static const std::string agent = "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Safari/605.1.15";
    return agent;
}

} // namespace testbackend
