#include "gtk/WebKitEngine.h"

#include "base/RunLoop.h"
#include "gtk/GLibRunLoop.h"
#include "gtk/GtkBackend.h"

#include <map>

namespace gtkbackend {

static std::map<wk::WebView*, WebKitEngine*>& engines()
{
    // Never destroyed: engines may outlive static destruction at exit.
    static auto* table = new std::map<wk::WebView*, WebKitEngine*>;
    return *table;
}

WebKitEngine::WebKitEngine(wk::WebView& owner, const wk::WebViewConfiguration& configuration)
    : m_owner(owner)
{
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    for (auto& script : configuration.userContentController->userScripts()) {
        WebKitUserScript* userScript = webkit_user_script_new(script.source.c_str(),
            script.forMainFrameOnly ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
            script.injectionTime == wk::UserScript::InjectionTime::AtDocumentStart ? WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START : WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END,
            nullptr, nullptr);
        webkit_user_content_manager_add_script(content, userScript);
        webkit_user_script_unref(userScript);
    }
    m_webView = WEBKIT_WEB_VIEW(g_object_ref_sink(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, nullptr)));
    g_object_unref(content);
    WebKitSettings* settings = webkit_web_view_get_settings(m_webView);
    webkit_settings_set_media_playback_requires_user_gesture(settings, !configuration.allowsInlineMediaPlayback);
    g_signal_connect(m_webView, "load-changed", G_CALLBACK(&WebKitEngine::loadChanged), this);
    engines()[&owner] = this;
}

WebKitEngine::~WebKitEngine()
{
    engines().erase(&m_owner);
    g_signal_handlers_disconnect_by_data(m_webView, this);
    if (GtkWidget* parent = gtk_widget_get_parent(GTK_WIDGET(m_webView)))
        gtk_container_remove(GTK_CONTAINER(parent), GTK_WIDGET(m_webView));
    g_object_unref(m_webView);
}

WebKitEngine* WebKitEngine::forView(wk::WebView& view)
{
    auto it = engines().find(&view);
    return it == engines().end() ? nullptr : it->second;
}

void WebKitEngine::loadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data)
{
    auto* self = static_cast<WebKitEngine*>(data);
    if (event == WEBKIT_LOAD_STARTED)
        self->m_loading = true;
    if (event == WEBKIT_LOAD_FINISHED) {
        self->m_loading = false;
        noteLoadFinished(self->m_owner.window() != nullptr);
    }
}

void WebKitEngine::load(const wk::URLRequest& request)
{
    m_loadedAnything = true;
    webkit_web_view_load_uri(m_webView, request.url.c_str());
}

void WebKitEngine::setCustomUserAgent(const std::string& agent)
{
    WebKitSettings* settings = webkit_web_view_get_settings(m_webView);
    webkit_settings_set_user_agent(settings, agent.empty() ? nullptr : agent.c_str());
}

std::string WebKitEngine::url() const
{
    const char* uri = webkit_web_view_get_uri(m_webView);
    return uri ? uri : "";
}

namespace {

struct ScriptCall {
    wk::ScriptCompletion completion;
};

} // namespace

void WebKitEngine::evaluateJavaScript(const std::string& script, wk::ScriptCompletion completion)
{
    auto* call = new ScriptCall { std::move(completion) };
    webkit_web_view_evaluate_javascript(m_webView, script.c_str(), -1, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<ScriptCall> call(static_cast<ScriptCall*>(data));
            GError* error = nullptr;
            JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
            std::optional<base::Json> json;
            std::optional<wk::Error> failure;
            if (error) {
                failure = wk::Error { error->code, g_quark_to_string(error->domain), error->message };
                g_error_free(error);
            } else if (value) {
                if (jsc_value_is_undefined(value) || jsc_value_is_null(value)) {
                    json = std::nullopt;
                } else {
                    char* text = jsc_value_to_json(value, 0);
                    if (text) {
                        json = base::json::parse(text);
                        g_free(text);
                    }
                }
            }
            if (value)
                g_object_unref(value);
            if (call->completion)
                call->completion(json, failure);
        }, call);
}

std::optional<base::Json> WebKitEngine::evaluateJavaScriptSynchronously(const std::string& script, double timeout)
{
    auto* loop = dynamic_cast<GLibRunLoop*>(&base::RunLoop::main());
    if (!loop)
        return std::nullopt;
    // A view that never loaded has no document to run a script in: give it an empty one.
    if (!m_loadedAnything) {
        m_loadedAnything = true;
        m_loading = true;
        webkit_web_view_load_html(m_webView, "", "about:blank");
        loop->runUntil([this] { return !m_loading; }, timeout);
    }
    // The state outlives this call: a late answer after a time-out writes into it harmlessly.
    struct Answer {
        bool done { false };
        std::optional<base::Json> value;
    };
    auto answer = std::make_shared<Answer>();
    evaluateJavaScript(script, [answer](const std::optional<base::Json>& result, const std::optional<wk::Error>&) {
        answer->value = result;
        answer->done = true;
    });
    if (!loop->runUntil([answer] { return answer->done; }, timeout))
        return std::nullopt;
    return answer->value;
}

std::unique_ptr<wk::WebViewEngine> WebKitEngineFactory::makeEngine(wk::WebView& view, const wk::WebViewConfiguration& configuration)
{
    return std::make_unique<WebKitEngine>(view, configuration);
}

std::string WebKitEngineFactory::defaultUserAgent()
{
    WebKitSettings* settings = webkit_settings_new();
    std::string agent = webkit_settings_get_user_agent(settings);
    g_object_unref(settings);
    return agent;
}

} // namespace gtkbackend
