// The web view engine: its widget, its loads and history, its state, the one web process.
#include "gtk/WebKitEngine.h"

#include "gtk/GtkBackend.h"

#include <cstdio>
#include <map>
#include <utility>

namespace gtkbackend {

static std::map<wk::WebView*, WebKitEngine*>& engines()
{
    // Never destroyed: engines may outlive static destruction at exit.
    static auto* table = new std::map<wk::WebView*, WebKitEngine*>;
    return *table;
}

// Settings of a new web view. No accelerated compositing: without a GPU the engine composites
// with a software GL driver, which costs the web process a third of its memory and slows the
// first paint, while pages render the same without it. The policy is given when the view is
// made: a view related to another one stalls its first load when the policy changes afterwards.
static WebKitSettings* makeSettings()
{
    return webkit_settings_new_with_settings("hardware-acceleration-policy", WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER, nullptr);
}

// The hidden web view that started the web process; lives as long as the process.
static WebKitWebView*& processAnchor()
{
    static WebKitWebView* view = nullptr;
    return view;
}

WebKitEngine::WebKitEngine(wk::WebView& owner, const wk::WebViewConfiguration& configuration)
    : m_owner(owner)
{
    m_content = adoptGRef(webkit_user_content_manager_new());
    auto settings = adoptGRef(makeSettings());
    // A related view shares the web process of the view it is related to (and so its context);
    // its own settings and scripts stay its own.
    if (WebKitWebView* anchor = processAnchor())
        m_webView = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", anchor, "settings", settings.get(), "user-content-manager", m_content.get(), nullptr));
    else
        m_webView = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", WebKitEngineFactory::webContext(), "settings", settings.get(), "user-content-manager", m_content.get(), nullptr));
    m_firstFrameGate = std::make_unique<FirstFrameGate>(m_webView.get());
    if (auto& controller = configuration.userContentController) {
        for (auto& script : controller->userScripts())
            addUserScript(script);
        for (auto& entry : controller->scriptMessageHandlers())
            addScriptMessageHandler(entry.name, entry.handler, entry.source);
    }
    // Media plays inline on the desktop whatever the configuration says, and there is no
    // picture-in-picture window: both settings are kept by the configuration only.
    static const std::pair<const char*, GCallback> viewSignals[] = {
        { "decide-policy", G_CALLBACK(&WebKitEngine::decidePolicy) },
        { "load-changed", G_CALLBACK(&WebKitEngine::loadChanged) },
        { "load-failed", G_CALLBACK(&WebKitEngine::loadFailed) },
        { "notify::estimated-load-progress", G_CALLBACK(&WebKitEngine::propertyChanged) },
        { "notify::title", G_CALLBACK(&WebKitEngine::propertyChanged) },
        { "notify::uri", G_CALLBACK(&WebKitEngine::propertyChanged) },
        { "notify::is-loading", G_CALLBACK(&WebKitEngine::loadingChanged) },
        { "create", G_CALLBACK(&WebKitEngine::create) },
        { "script-dialog", G_CALLBACK(&WebKitEngine::scriptDialog) },
        { "web-process-terminated", G_CALLBACK(&WebKitEngine::webProcessTerminated) },
    };
    for (auto& [signal, handler] : viewSignals)
        m_connections.push_back(connectSignal(m_webView, signal, handler, this));
    m_connections.push_back(connectSignal(webkit_web_view_get_back_forward_list(m_webView), "changed", G_CALLBACK(&WebKitEngine::backForwardChanged), this));
    // A video (or any element) taking the full screen: the engine goes on as it does by itself;
    // the app hears of it as the platform's movie-player notifications.
    m_connections.push_back(connectSignal(m_webView, "enter-fullscreen", G_CALLBACK(+[](WebKitWebView*, gpointer data) -> gboolean {
        auto* self = static_cast<WebKitEngine*>(data);
        auto keep = self->protectOwner();
        wk::WebView::Client::didEnterFullscreen(self->m_owner);
        return FALSE;
    }),
        this));
    m_connections.push_back(connectSignal(m_webView, "leave-fullscreen", G_CALLBACK(+[](WebKitWebView*, gpointer data) -> gboolean {
        auto* self = static_cast<WebKitEngine*>(data);
        auto keep = self->protectOwner();
        wk::WebView::Client::didExitFullscreen(self->m_owner);
        return FALSE;
    }),
        this));
    engines()[&owner] = this;
}

WebKitEngine::~WebKitEngine()
{
    engines().erase(&m_owner);
    m_connections.clear();
    for (auto& handler : m_messageHandlers) {
        handler->signal.disconnect();
        if (handler->source == wk::ScriptMessageSource::MainFrame)
            webkit_user_content_manager_unregister_script_message_handler_in_world(m_content, handler->name.c_str(), mainFrameWorld);
        else
            webkit_user_content_manager_unregister_script_message_handler(m_content, handler->name.c_str());
    }
    if (GtkWidget* parent = gtk_widget_get_parent(widget()))
        gtk_container_remove(GTK_CONTAINER(parent), widget());
}

WebKitEngine* WebKitEngine::forView(wk::WebView& view)
{
    auto it = engines().find(&view);
    return it == engines().end() ? nullptr : it->second;
}

WebKitEngine* WebKitEngine::forWebKitView(WebKitWebView* webView)
{
    for (auto& [view, engine] : engines()) {
        if (engine->m_webView == webView)
            return engine;
    }
    return nullptr;
}

void WebKitEngine::propertyChanged(GObject*, GParamSpec* property, gpointer data)
{
    auto* self = static_cast<WebKitEngine*>(data);
    auto keep = self->protectOwner();
    std::string name = g_param_spec_get_name(property);
    // A tried address's progress is not the page's.
    if ((self->m_startHeld || self->m_probeFinishing) && name == "estimated-load-progress")
        return;
    const char* keyPath = name == "estimated-load-progress" ? "estimatedProgress" : name == "title" ? "title"
                                                                                                    : "URL";
    wk::WebView::Client::valueChanged(self->m_owner, keyPath);
}

void WebKitEngine::backForwardChanged(WebKitBackForwardList*, WebKitBackForwardListItem*, gpointer, gpointer data)
{
    auto* self = static_cast<WebKitEngine*>(data);
    auto keep = self->protectOwner();
    wk::WebView::Client::valueChanged(self->m_owner, "canGoBack");
    wk::WebView::Client::valueChanged(self->m_owner, "canGoForward");
}

GtkWidget* WebKitEngine::create(WebKitWebView*, WebKitNavigationAction* source, gpointer data)
{
    auto* self = static_cast<WebKitEngine*>(data);
    auto keep = self->protectOwner();
    auto created = wk::WebView::Client::createWebView(self->m_owner, self->navigationAction(source, true), wk::WindowFeatures {});
    // The engine can only show a new window in a web view related to this one, which the
    // delegate cannot make: a returned view is not shown as the new window.
    if (created)
        std::fprintf(stderr, "siteshell: a web view for a new window is not supported; the request is dropped\n");
    return nullptr;
}

void WebKitEngine::load(const wk::URLRequest& request)
{
    rememberIssuedLoad([this, request] { load(request); });
    m_loadedAnything = true;
    if (request.allHTTPHeaderFields.empty()) {
        webkit_web_view_load_uri(m_webView, request.url.c_str());
        return;
    }
    auto uriRequest = adoptGRef(webkit_uri_request_new(request.url.c_str()));
    // The engine does not carry a load's own header fields to an app-handled scheme: they are
    // kept here and handed to the scheme's handler with the request.
    if (const char* scheme = g_uri_peek_scheme(request.url.c_str()); scheme && WebKitEngineFactory::isAppScheme(scheme))
        m_schemeLoadHeaders[webkit_uri_request_get_uri(uriRequest)] = request.allHTTPHeaderFields;
    if (SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(uriRequest)) {
        for (auto& [name, value] : request.allHTTPHeaderFields)
            soup_message_headers_replace(headers, name.c_str(), value.c_str());
    }
    webkit_web_view_load_request(m_webView, uriRequest);
}

std::optional<wk::HTTPHeaderFields> WebKitEngine::takeSchemeLoadHeaders(const std::string& uri)
{
    auto it = m_schemeLoadHeaders.find(uri);
    if (it == m_schemeLoadHeaders.end())
        return std::nullopt;
    auto headers = std::move(it->second);
    m_schemeLoadHeaders.erase(it);
    return headers;
}

// The load the app asked for last, to be issued again when the engine drops it. A load issued
// again keeps the count of its tries; a new one starts it afresh.
void WebKitEngine::rememberIssuedLoad(std::function<void()> issue)
{
    m_issuedNotStarted = true;
    m_processEndReported = false;
    if (!m_reissuing) {
        m_loadRetries = 0;
        m_issuedLoad = [this, issue = std::move(issue)] {
            m_reissuing = true;
            issue();
            m_reissuing = false;
        };
    }
}

void WebKitEngine::stopLoading()
{
    m_issuedLoad = nullptr;
    m_issuedNotStarted = false;
    webkit_web_view_stop_loading(m_webView);
}

void WebKitEngine::loadHTMLString(const std::string& html, const std::string& baseURL)
{
    rememberIssuedLoad([this, html, baseURL] { loadHTMLString(html, baseURL); });
    m_loadedAnything = true;
    webkit_web_view_load_html(m_webView, html.c_str(), baseURL.empty() ? nullptr : baseURL.c_str());
}

bool WebKitEngine::removeAllBackForwardItems()
{
    // The engine has no call that empties the list, and restoring an empty session state leaves
    // the list as it is. A session state holds the list, though: the state of this web view,
    // cut down to its current item, restored, leaves that item alone in the list while the page
    // shown stays as it is. The state's serialised form (version 2) is read as a GVariant;
    // another version is not touched, and the list is then left as it is.
    static const GVariantType* sessionType = G_VARIANT_TYPE("(qa(ts(ssssasmayxx(ii)dm(sa(uaysxmxmds))av)u)mu)");
    auto state = adoptGRef(webkit_web_view_get_session_state(m_webView));
    if (!state)
        return false;
    auto bytes = adoptGRef(webkit_web_view_session_state_serialize(state));
    GRefPtr<GVariant> session = g_variant_new_from_bytes(sessionType, bytes, FALSE);
    guint16 version = 0;
    g_variant_get_child(session, 0, "q", &version);
    auto items = adoptGRef(g_variant_get_child_value(session, 1));
    auto current = adoptGRef(g_variant_get_child_value(session, 2));
    auto index = adoptGRef(g_variant_get_maybe(current));
    bool cleared = false;
    if (version == 2 && !index && g_variant_n_children(items) == 0) {
        cleared = true; // nothing to remove
    } else if (version == 2 && index && g_variant_get_uint32(index) < g_variant_n_children(items)) {
        auto item = adoptGRef(g_variant_get_child_value(items, g_variant_get_uint32(index)));
        GVariant* onlyItem = item.get();
        GVariant* parts[3] = {
            g_variant_new_uint16(version),
            g_variant_new_array(g_variant_get_type(item), &onlyItem, 1),
            g_variant_new_maybe(G_VARIANT_TYPE_UINT32, g_variant_new_uint32(0)),
        };
        GRefPtr<GVariant> trimmed = g_variant_new_tuple(parts, 3);
        auto trimmedBytes = adoptGRef(g_variant_get_data_as_bytes(trimmed));
        if (auto trimmedState = adoptGRef(webkit_web_view_session_state_new(trimmedBytes))) {
            webkit_web_view_restore_session_state(m_webView, trimmedState);
            cleared = true;
        }
    }
    return cleared;
}

static std::optional<std::string> itemURL(WebKitBackForwardListItem* item)
{
    if (!item)
        return std::nullopt;
    const char* uri = webkit_back_forward_list_item_get_uri(item);
    return std::string(uri ? uri : "");
}

std::optional<std::string> WebKitEngine::backItemURL() const
{
    return itemURL(webkit_back_forward_list_get_back_item(webkit_web_view_get_back_forward_list(m_webView)));
}

std::optional<std::string> WebKitEngine::forwardItemURL() const
{
    return itemURL(webkit_back_forward_list_get_forward_item(webkit_web_view_get_back_forward_list(m_webView)));
}

void WebKitEngine::reload()
{
    // A page whose web process ended reloads, and so does the app's page then; but the load the
    // app asked for last, lost with the process before it showed, is that page: it is issued
    // again (the engine would reload the page before it, or nothing at all for a first load).
    if (m_issuedLoad && loadLostWithProcess()) {
        scheduleLoadRecovery();
        return;
    }
    m_issuedLoad = nullptr;
    m_issuedNotStarted = false;
    webkit_web_view_reload(m_webView);
}

void WebKitEngine::goBack()
{
    m_issuedLoad = nullptr;
    m_issuedNotStarted = false;
    webkit_web_view_go_back(m_webView);
}

void WebKitEngine::goForward()
{
    m_issuedLoad = nullptr;
    m_issuedNotStarted = false;
    webkit_web_view_go_forward(m_webView);
}

bool WebKitEngine::canGoBack() const
{
    return webkit_web_view_can_go_back(m_webView);
}

bool WebKitEngine::canGoForward() const
{
    return webkit_web_view_can_go_forward(m_webView);
}

std::string WebKitEngine::url() const
{
    const char* uri = webkit_web_view_get_uri(m_webView);
    return uri ? uri : "";
}

std::string WebKitEngine::title() const
{
    const char* title = webkit_web_view_get_title(m_webView);
    return title ? title : "";
}

double WebKitEngine::estimatedProgress() const
{
    return webkit_web_view_get_estimated_load_progress(m_webView);
}

double WebKitEngine::pageZoom() const
{
    return webkit_web_view_get_zoom_level(m_webView);
}

void WebKitEngine::setCustomUserAgent(const std::string& agent)
{
    WebKitSettings* settings = webkit_web_view_get_settings(m_webView);
    webkit_settings_set_user_agent(settings, agent.empty() ? nullptr : agent.c_str());
}

void WebKitEngine::setAllowsBackForwardNavigationGestures(bool value)
{
    webkit_settings_set_enable_back_forward_navigation_gestures(webkit_web_view_get_settings(m_webView), value);
}


std::unique_ptr<wk::WebViewEngine> WebKitEngineFactory::makeEngine(wk::WebView& view, const wk::WebViewConfiguration& configuration)
{
    return std::make_unique<WebKitEngine>(view, configuration);
}

std::string WebKitEngineFactory::defaultUserAgent()
{
    auto settings = adoptGRef(webkit_settings_new());
    return webkit_settings_get_user_agent(settings);
}

void WebKitEngineFactory::startProcesses()
{
    if (processAnchor())
        return;
    // The engine starts a web view's web process (and the network process with it) at its first
    // load, and starting them is most of the time to a first page. Started here, they come up
    // while the app reads its configuration and builds its window, so the first page's load
    // finds them running; and every page of the app then lives in this one web process.
    auto settings = adoptGRef(makeSettings());
    processAnchor() = WEBKIT_WEB_VIEW(g_object_ref_sink(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", webContext(), "settings", settings.get(), nullptr)));
    webkit_web_view_load_uri(processAnchor(), "about:blank");
}

} // namespace gtkbackend
