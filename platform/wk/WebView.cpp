#include "wk/WebView.h"

#include <cstdio>
#include <cstdlib>

namespace wk {

static std::shared_ptr<WebViewEngineFactory>& factory()
{
    static std::shared_ptr<WebViewEngineFactory> current;
    return current;
}

WebViewEngineFactory& WebViewEngineFactory::current()
{
    if (!factory()) {
        std::fprintf(stderr, "siteshell: no web engine installed\n");
        std::abort();
    }
    return *factory();
}

void WebViewEngineFactory::install(std::shared_ptr<WebViewEngineFactory> value)
{
    factory() = std::move(value);
}

std::shared_ptr<WebView> WebView::make(ui::Rect frame, WebViewConfiguration configuration)
{
    return std::make_shared<WebView>(frame, std::move(configuration));
}

WebView::WebView(ui::Rect frame, WebViewConfiguration configuration)
    : ui::View(frame)
    , m_configuration(std::move(configuration))
{
}

WebView::~WebView() = default;

WebViewEngine* WebView::engine()
{
    if (!m_engine) {
        m_engine = WebViewEngineFactory::current().makeEngine(*this, m_configuration);
        if (!m_customUserAgent.empty())
            m_engine->setCustomUserAgent(m_customUserAgent);
    }
    return m_engine.get();
}

void WebView::loadRequest(const URLRequest& request)
{
    engine()->load(request);
}

std::string WebView::URL() const
{
    return m_engine ? m_engine->url() : std::string();
}

void WebView::setCustomUserAgent(std::string agent)
{
    m_customUserAgent = std::move(agent);
    if (m_engine)
        m_engine->setCustomUserAgent(m_customUserAgent);
}

void WebView::evaluateJavaScript(const std::string& script, ScriptCompletion completion)
{
    engine()->evaluateJavaScript(script, std::move(completion));
}

} // namespace wk

#include "base/UserDefaults.h"

namespace wk {

std::shared_ptr<LegacyWebView> LegacyWebView::make(ui::Rect frame)
{
    return std::make_shared<LegacyWebView>(frame);
}

LegacyWebView::LegacyWebView(ui::Rect frame)
    : WebView(frame, WebViewConfiguration {})
{
    auto agent = base::UserDefaults::standardUserDefaults().objectForKey("UserAgent");
    if (agent.is_string())
        setCustomUserAgent(agent.get<std::string>());
}

std::string LegacyWebView::stringByEvaluatingJavaScriptFromString(const std::string& script)
{
    auto result = engine()->evaluateJavaScriptSynchronously(script, 5.0);
    if (!result || result->is_null())
        return {};
    return result->is_string() ? result->get<std::string>() : result->dump();
}

} // namespace wk
