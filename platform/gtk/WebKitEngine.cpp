#include "gtk/WebKitEngine.h"

#include "base/Log.h"
#include "base/RunLoop.h"
#include "gtk/GLibRunLoop.h"
#include "gtk/GtkBackend.h"

#include "wk/URLSchemeHandler.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <string_view>
#include <utility>

namespace gtkbackend {

static bool isAppScheme(const std::string& scheme);

static std::map<wk::WebView*, WebKitEngine*>& engines()
{
    // Never destroyed: engines may outlive static destruction at exit.
    static auto* table = new std::map<wk::WebView*, WebKitEngine*>;
    return *table;
}

struct WebKitEngine::MessageHandler {
    std::string name;
    wk::ScriptMessageHandler handler;
    std::weak_ptr<wk::WebView> webView;
    SignalConnection signal;
};

static GRefPtr<WebKitUserScript> makeUserScript(const wk::UserScript& script)
{
    return adoptGRef(webkit_user_script_new(script.source.c_str(),
        script.forMainFrameOnly ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
        script.injectionTime == wk::UserScript::InjectionTime::AtDocumentStart ? WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START : WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END,
        nullptr, nullptr));
}

static wk::Error makeError(const GError* error, const char* failingURI = nullptr)
{
    wk::Error made { error->code, g_quark_to_string(error->domain), error->message ? error->message : "" };
    made.failingURL = failingURI ? failingURI : "";
    // Stopped, or ended by a policy answer: nothing failed.
    made.cancelled = g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)
        || g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE);
    return made;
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
    if (auto& controller = configuration.userContentController) {
        for (auto& script : controller->userScripts())
            addUserScript(script);
        for (auto& [name, handler] : controller->scriptMessageHandlers())
            addScriptMessageHandler(name, handler);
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

void WebKitEngine::webProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data)
{
    auto* self = static_cast<WebKitEngine*>(data);
    auto keep = self->protectOwner();
    self->m_processEndReported = true;
    wk::WebView::Client::webContentProcessDidTerminate(self->m_owner);
}

wk::FrameInfo WebKitEngine::mainFrame() const
{
    return wk::FrameInfo { true, wk::URLRequest::withURL(url()) };
}

wk::NavigationAction WebKitEngine::navigationAction(WebKitNavigationAction* source, bool newWindow) const
{
    wk::NavigationAction action;
    WebKitURIRequest* request = webkit_navigation_action_get_request(source);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    action.request = wk::URLRequest::withURL(uri ? uri : "");
    switch (webkit_navigation_action_get_navigation_type(source)) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED:
        action.navigationType = wk::NavigationType::LinkActivated;
        break;
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
        action.navigationType = wk::NavigationType::FormSubmitted;
        break;
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD:
        action.navigationType = wk::NavigationType::BackForward;
        break;
    case WEBKIT_NAVIGATION_TYPE_RELOAD:
        action.navigationType = wk::NavigationType::Reload;
        break;
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
        action.navigationType = wk::NavigationType::FormResubmitted;
        break;
    default:
        action.navigationType = wk::NavigationType::Other;
        break;
    }
    action.isUserGesture = webkit_navigation_action_is_user_gesture(source);
    // The UI process is not told which frame started or receives a navigation; a request for
    // a new window has no target frame, every other one is taken for the main frame's (the
    // frame of an address the engine cannot show is found out first, see decidePolicy).
    action.sourceFrame = mainFrame();
    if (!newWindow)
        action.targetFrame = wk::FrameInfo { true, action.request };
    return action;
}

// Schemes the engine shows itself; an address of any other scheme can only go to another app.
static bool engineShowsScheme(const std::string& url)
{
    static constexpr std::string_view shown[] { "http", "https", "file", "data", "about", "blob" };
    const char* peeked = g_uri_peek_scheme(url.c_str());
    if (!peeked)
        return false;
    std::string scheme = peeked;
    return std::find(std::begin(shown), std::end(shown), scheme) != std::end(shown) || isAppScheme(scheme);
}

gboolean WebKitEngine::decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data)
{
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    auto* self = static_cast<WebKitEngine*>(data);
    auto keep = self->protectOwner();
    auto action = self->navigationAction(webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision)),
        type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION);
    // An address the engine cannot show, asked for without the user: a hidden frame may be
    // trying to launch another app. The engine is let to try it, which shows nothing: a frame
    // inside the page fails quietly, and only the top document's failure reaches this process
    // (loadFailed), which then asks the delegate as for the main frame's navigation.
    if (action.targetFrame && !action.isUserGesture && !engineShowsScheme(action.request.url)) {
        self->m_probes.push_back(action);
        if (self->m_probes.size() > maximumProbes)
            self->m_probes.pop_front();
        self->m_probeSinceLastStart = true;
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    // The decision is kept until the handler answers, once; a dropped handler allows.
    wk::DecisionHandler handler([decision = GRefPtr<WebKitPolicyDecision>(decision)](wk::NavigationActionPolicy policy) {
        if (policy == wk::NavigationActionPolicy::Allow)
            webkit_policy_decision_use(decision);
        else
            webkit_policy_decision_ignore(decision);
    },
        wk::NavigationActionPolicy::Allow);
    wk::WebView::Client::decidePolicy(self->m_owner, action, std::move(handler));
    return TRUE;
}

void WebKitEngine::loadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data)
{
    auto* self = static_cast<WebKitEngine*>(data);
    auto keep = self->protectOwner();
    if (event == WEBKIT_LOAD_STARTED && self->m_probeSinceLastStart) {
        // Maybe the start of a tried address in the main frame: told only once the next event
        // shows it is not.
        self->m_probeSinceLastStart = false;
        self->m_startHeld = true;
        return;
    }
    if (event == WEBKIT_LOAD_FINISHED && self->m_probeFinishing) {
        self->m_probeFinishing = false;
        return;
    }
    self->releaseHeldStart();
    self->reportLoadEvent(event);
}

void WebKitEngine::releaseHeldStart()
{
    if (!m_startHeld)
        return;
    m_startHeld = false;
    reportLoadEvent(WEBKIT_LOAD_STARTED);
}

void WebKitEngine::reportLoadEvent(WebKitLoadEvent event)
{
    switch (event) {
    case WEBKIT_LOAD_STARTED:
        m_loading = true;
        m_processEndReported = false;
        m_committed = false;
        m_failed = false;
        wk::WebView::Client::didStartProvisionalNavigation(m_owner);
        break;
    case WEBKIT_LOAD_REDIRECTED:
        wk::WebView::Client::didReceiveServerRedirect(m_owner);
        break;
    case WEBKIT_LOAD_COMMITTED:
        m_committed = true;
        m_issuedLoad = nullptr;
        wk::WebView::Client::didCommitNavigation(m_owner);
        break;
    case WEBKIT_LOAD_FINISHED:
        m_loading = false;
        // A failed load was already reported as a failure: it does not also finish.
        if (!m_failed)
            wk::WebView::Client::didFinishNavigation(m_owner);
        noteLoadFinished(m_webView, m_owner.window() != nullptr);
        break;
    }
}

gboolean WebKitEngine::loadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data)
{
    auto* self = static_cast<WebKitEngine*>(data);
    auto keep = self->protectOwner();
    if (g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI) && uri) {
        auto probe = std::find_if(self->m_probes.begin(), self->m_probes.end(), [&](const wk::NavigationAction& action) {
            return action.request.url == uri;
        });
        if (probe != self->m_probes.end()) {
            // The top document tried an address for another app: the delegate decides now.
            // The engine has already given up on it, so the answer changes nothing here.
            auto action = std::move(*probe);
            self->m_probes.erase(probe);
            if (self->m_startHeld) {
                self->m_startHeld = false;
                self->m_probeFinishing = true;
            } else {
                // An address tried for another app is no page that failed.
                self->reportLoadFailure(error, uri, true);
            }
            wk::WebView::Client::decidePolicy(self->m_owner, action, wk::DecisionHandler([](wk::NavigationActionPolicy) {}, wk::NavigationActionPolicy::Cancel));
            return TRUE;
        }
    }
    self->releaseHeldStart();
    self->reportLoadFailure(error, uri);
    // Handled: the page that was showing stays, no error page of the engine replaces it.
    return TRUE;
}

void WebKitEngine::reportLoadFailure(const GError* error, const char* uri, bool triedForAnotherApp)
{
    m_failed = true;
    m_issuedLoad = nullptr;
    auto failure = makeError(error, uri);
    failure.cancelled = failure.cancelled || triedForAnotherApp;
    if (m_committed)
        wk::WebView::Client::didFailNavigation(m_owner, failure);
    else
        wk::WebView::Client::didFailProvisionalNavigation(m_owner, failure);
}

void WebKitEngine::loadingChanged(GObject*, GParamSpec*, gpointer data)
{
    auto* self = static_cast<WebKitEngine*>(data);
    if (webkit_web_view_is_loading(self->m_webView) || !self->m_loading || self->m_committed || self->m_failed)
        return;
    // A load that stopped before committing ends with a failure, which the engine reports right
    // after this change; only a load still unaccounted for once that has had its turn was dropped.
    base::MainQueue::async([owner = self->m_owner.weak_from_this(), view = &self->m_owner] {
        auto keep = owner.lock();
        if (!keep)
            return;
        if (WebKitEngine* engine = forView(*view))
            engine->recoverDroppedLoad();
    });
}

// A web process that ends while a page's load has started but not committed takes the load
// with it: the engine neither fails nor finishes it, and the page would stay blank. Under load
// it happens at launch without any word from the engine, when the first pages' loads are issued
// while the web process comes up. Such a load is issued again, twice at most; when it is lost a
// third time the page hears of it as of any ended web process, and the load ends as failed.
void WebKitEngine::recoverDroppedLoad()
{
    if (webkit_web_view_is_loading(m_webView) || !m_loading || m_committed || m_failed)
        return;
    m_loading = false;
    if (m_issuedLoad && m_loadRetries < maximumLoadRetries) {
        ++m_loadRetries;
        base::log("web view: the engine dropped a load before its page showed (its web process ended); loading it again");
        auto issue = m_issuedLoad;
        issue();
        return;
    }
    m_issuedLoad = nullptr;
    base::log("web view: the engine dropped a load before its page showed (its web process ended)");
    m_failed = true;
    if (!std::exchange(m_processEndReported, true))
        wk::WebView::Client::webContentProcessDidTerminate(m_owner);
    wk::WebView::Client::didFailProvisionalNavigation(m_owner, wk::Error { WEBKIT_NETWORK_ERROR_FAILED, "WebKitNetworkError", "The web process ended before the page loaded" });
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

gboolean WebKitEngine::scriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data)
{
    auto* self = static_cast<WebKitEngine*>(data);
    auto type = webkit_script_dialog_get_dialog_type(dialog);
    if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM && type != WEBKIT_SCRIPT_DIALOG_PROMPT)
        return FALSE;
    auto keep = self->protectOwner();
    std::string message = webkit_script_dialog_get_message(dialog);
    // The dialog is kept until the panel answers (exactly once, also when the completion is
    // dropped), then closed, which lets the page's script go on.
    // Closed on a later turn of the loop: the engine still uses the dialog after the signal
    // returns and forgets it once closed, so an answer given inside the signal must wait.
    auto close = [kept = GRefPtr<WebKitScriptDialog>(dialog)] {
        base::MainQueue::async([kept] { webkit_script_dialog_close(kept); });
    };
    switch (type) {
    case WEBKIT_SCRIPT_DIALOG_ALERT:
        wk::WebView::Client::runAlert(self->m_owner, message, self->mainFrame(), wk::AlertCompletion(close));
        break;
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
        wk::WebView::Client::runConfirm(self->m_owner, message, self->mainFrame(), wk::ConfirmCompletion([dialog, close](bool confirmed) {
            webkit_script_dialog_confirm_set_confirmed(dialog, confirmed);
            close();
        },
                                                                                       false));
        break;
    default: {
        const char* defaultText = webkit_script_dialog_prompt_get_default_text(dialog);
        wk::WebView::Client::runPrompt(self->m_owner, message, defaultText ? defaultText : "", self->mainFrame(),
            wk::PromptCompletion([dialog, close](std::optional<std::string> text) {
                if (text)
                    webkit_script_dialog_prompt_set_text(dialog, text->c_str());
                close();
            },
                std::nullopt));
        break;
    }
    }
    return TRUE;
}

static std::optional<base::Json> jsonOf(JSCValue* value)
{
    if (!value || jsc_value_is_undefined(value) || jsc_value_is_null(value))
        return std::nullopt;
    char* text = jsc_value_to_json(value, 0);
    if (!text)
        return std::nullopt;
    auto json = base::json::parse(text);
    g_free(text);
    return json;
}

void WebKitEngine::scriptMessageReceived(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data)
{
    auto* handler = static_cast<MessageHandler*>(data);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    G_GNUC_END_IGNORE_DEPRECATIONS
    if (handler->handler)
        handler->handler(wk::ScriptMessage { handler->name, jsonOf(value).value_or(base::Json()), handler->webView });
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
    if (const char* scheme = g_uri_peek_scheme(request.url.c_str()); scheme && isAppScheme(scheme))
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
    m_issuedLoad = nullptr;
    webkit_web_view_reload(m_webView);
}

void WebKitEngine::goBack()
{
    m_issuedLoad = nullptr;
    webkit_web_view_go_back(m_webView);
}

void WebKitEngine::goForward()
{
    m_issuedLoad = nullptr;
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

void WebKitEngine::addUserScript(const wk::UserScript& script)
{
    webkit_user_content_manager_add_script(m_content, makeUserScript(script));
}

void WebKitEngine::addScriptMessageHandler(const std::string& name, wk::ScriptMessageHandler handler)
{
    auto entry = std::make_unique<MessageHandler>();
    entry->name = name;
    entry->handler = std::move(handler);
    entry->webView = std::dynamic_pointer_cast<wk::WebView>(m_owner.weak_from_this().lock());
    std::string signal = "script-message-received::" + name;
    entry->signal = connectSignal(m_content, signal.c_str(), G_CALLBACK(&WebKitEngine::scriptMessageReceived), entry.get());
    if (!webkit_user_content_manager_register_script_message_handler(m_content, name.c_str())) {
        std::fprintf(stderr, "siteshell: script message handler \"%s\" is already registered\n", name.c_str());
        return;
    }
    m_messageHandlers.push_back(std::move(entry));
}

namespace {

    struct ScriptCall {
        wk::ScriptCompletion completion;
    };

} // namespace

void WebKitEngine::evaluateJavaScript(const std::string& script, wk::ScriptCompletion completion)
{
    auto* call = new ScriptCall { std::move(completion) };
    webkit_web_view_evaluate_javascript(
        m_webView, script.c_str(), -1, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<ScriptCall> call(static_cast<ScriptCall*>(data));
            GError* error = nullptr;
            auto value = adoptGRef(webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error));
            std::optional<base::Json> json;
            std::optional<wk::Error> failure;
            if (error) {
                failure = makeError(error);
                g_error_free(error);
            } else {
                json = jsonOf(value);
            }
            if (call->completion)
                call->completion(json, failure);
        },
        call);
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
        loop->runNestedUntil([this] { return !m_loading; }, timeout);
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
    if (!loop->runNestedUntil([answer] { return answer->done; }, timeout))
        return std::nullopt;
    return answer->value;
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

void WebKitEngineFactory::removeWebsiteData(const std::set<wk::WebsiteDataType>& types, std::chrono::system_clock::time_point since, std::function<void()> completion)
{
    int mask = 0;
    for (auto type : types) {
        switch (type) {
        case wk::WebsiteDataType::DiskCache:
            mask |= WEBKIT_WEBSITE_DATA_DISK_CACHE;
            break;
        case wk::WebsiteDataType::MemoryCache:
            mask |= WEBKIT_WEBSITE_DATA_MEMORY_CACHE;
            break;
        case wk::WebsiteDataType::Cookies:
            mask |= WEBKIT_WEBSITE_DATA_COOKIES;
            break;
        case wk::WebsiteDataType::SessionStorage:
            mask |= WEBKIT_WEBSITE_DATA_SESSION_STORAGE;
            break;
        case wk::WebsiteDataType::OfflineWebApplicationCache:
            mask |= WEBKIT_WEBSITE_DATA_OFFLINE_APPLICATION_CACHE;
            break;
        case wk::WebsiteDataType::LocalStorage:
            mask |= WEBKIT_WEBSITE_DATA_LOCAL_STORAGE;
            break;
        case wk::WebsiteDataType::IndexedDBDatabases:
            mask |= WEBKIT_WEBSITE_DATA_INDEXEDDB_DATABASES;
            break;
        case wk::WebsiteDataType::WebSQLDatabases:
            mask |= WEBKIT_WEBSITE_DATA_WEBSQL_DATABASES;
            break;
        }
    }
    // The engine takes a span back from now; 0 stands for all data, which the start of the
    // epoch (or any time before it) means.
    GTimeSpan span = 0;
    if (since > std::chrono::system_clock::time_point {}) {
        auto back = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now() - since).count();
        span = back > 0 ? back : 1;
    }
    WebKitWebsiteDataManager* manager = webkit_web_context_get_website_data_manager(webContext());
    auto* done = new std::function<void()>(std::move(completion));
    webkit_website_data_manager_clear(
        manager, static_cast<WebKitWebsiteDataTypes>(mask), span, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::function<void()>> done(static_cast<std::function<void()>*>(data));
            GError* error = nullptr;
            if (!webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result, &error)) {
                std::fprintf(stderr, "siteshell: clearing website data failed: %s\n", error ? error->message : "");
                g_clear_error(&error);
            }
            if (*done)
                (*done)();
        },
        done);
}

WebKitWebContext* WebKitEngineFactory::webContext()
{
    return webkit_web_context_get_default();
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

namespace {

    // One request of a registered scheme. WebKit takes the whole answer at once, so the data is
    // gathered until the handler finishes; an unanswered request fails when the task goes.
    class SchemeTask final : public wk::URLSchemeTask {
    public:
        explicit SchemeTask(WebKitURISchemeRequest* request)
            : m_request(request)
        {
            m_urlRequest.url = webkit_uri_scheme_request_get_uri(request);
            if (const char* method = webkit_uri_scheme_request_get_http_method(request))
                m_urlRequest.HTTPMethod = method;
            if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
                soup_message_headers_foreach(
                    headers, [](const char* name, const char* value, gpointer data) {
                        static_cast<wk::HTTPHeaderFields*>(data)->emplace_back(name, value);
                    },
                    &m_urlRequest.allHTTPHeaderFields);
            }
            if (auto body = adoptGRef(webkit_uri_scheme_request_get_http_body(request))) {
                std::vector<std::uint8_t> bytes;
                std::uint8_t buffer[16384];
                gssize read = 0;
                while ((read = g_input_stream_read(body, buffer, sizeof buffer, nullptr, nullptr)) > 0)
                    bytes.insert(bytes.end(), buffer, buffer + read);
                m_urlRequest.HTTPBody = std::move(bytes);
            }
            if (WebKitWebView* webView = webkit_uri_scheme_request_get_web_view(request)) {
                if (auto* engine = WebKitEngine::forWebKitView(webView)) {
                    m_webView = std::dynamic_pointer_cast<wk::WebView>(engine->owner().weak_from_this().lock());
                    if (auto headers = engine->takeSchemeLoadHeaders(m_urlRequest.url)) {
                        for (auto& [name, value] : *headers) {
                            if (!m_urlRequest.valueForHTTPHeaderField(name))
                                m_urlRequest.allHTTPHeaderFields.emplace_back(name, value);
                        }
                    }
                }
            }
        }

        ~SchemeTask() override
        {
            if (!m_ended)
                didFailWithError(wk::Error { -1, "NSURLErrorDomain", "the request was not answered" });
        }

        const wk::URLRequest& request() const override { return m_urlRequest; }
        std::shared_ptr<wk::WebView> webView() const override { return m_webView.lock(); }

        void didReceiveResponse(const wk::URLResponse& response) override
        {
            if (!m_ended)
                m_response = response;
        }

        void didReceiveData(const std::vector<std::uint8_t>& data) override
        {
            if (!m_ended)
                m_data.insert(m_data.end(), data.begin(), data.end());
        }

        void didFinish() override
        {
            if (std::exchange(m_ended, true))
                return;
            auto bytes = adoptGRef(g_bytes_new(m_data.data(), m_data.size()));
            auto stream = adoptGRef(g_memory_input_stream_new_from_bytes(bytes));
            auto response = adoptGRef(webkit_uri_scheme_response_new(stream, static_cast<gint64>(m_data.size())));
            webkit_uri_scheme_response_set_status(response, static_cast<guint>(m_response.statusCode), nullptr);
            std::string contentType = m_response.MIMEType.empty() ? "application/octet-stream" : m_response.MIMEType;
            if (!m_response.textEncodingName.empty())
                contentType += "; charset=" + m_response.textEncodingName;
            webkit_uri_scheme_response_set_content_type(response, contentType.c_str());
            if (!m_response.allHeaderFields.empty()) {
                SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
                for (auto& [name, value] : m_response.allHeaderFields)
                    soup_message_headers_append(headers, name.c_str(), value.c_str());
                webkit_uri_scheme_response_set_http_headers(response, headers);
            }
            webkit_uri_scheme_request_finish_with_response(m_request, response);
        }

        void didFailWithError(const wk::Error& error) override
        {
            if (std::exchange(m_ended, true))
                return;
            GError* failure = g_error_new_literal(g_quark_from_string(error.domain.empty() ? "NSURLErrorDomain" : error.domain.c_str()),
                error.code, error.description.c_str());
            webkit_uri_scheme_request_finish_error(m_request, failure);
            g_error_free(failure);
        }

    private:
        GRefPtr<WebKitURISchemeRequest> m_request;
        wk::URLRequest m_urlRequest;
        std::weak_ptr<wk::WebView> m_webView;
        wk::URLResponse m_response;
        std::vector<std::uint8_t> m_data;
        bool m_ended { false };
    };

    std::map<std::string, std::shared_ptr<wk::URLSchemeHandler>>& schemeHandlers()
    {
        static auto* handlers = new std::map<std::string, std::shared_ptr<wk::URLSchemeHandler>>;
        return *handlers;
    }

} // namespace

static bool isAppScheme(const std::string& scheme)
{
    return schemeHandlers().contains(scheme);
}

namespace {

    void startSchemeRequest(WebKitURISchemeRequest* request, gpointer)
    {
        auto task = std::make_shared<SchemeTask>(request);
        auto it = schemeHandlers().find(webkit_uri_scheme_request_get_scheme(request));
        if (it == schemeHandlers().end() || !it->second) {
            task->didFailWithError(wk::Error { -1002, "NSURLErrorDomain", "unsupported URL" });
            return;
        }
        it->second->startURLSchemeTask(task);
    }

} // namespace

bool WebKitEngineFactory::registerURLSchemeHandler(const std::string& scheme, std::shared_ptr<wk::URLSchemeHandler> handler)
{
    // The engine serves these itself and aborts when asked to hand them over.
    static const char* const ownSchemes[] = { "http", "https", "file", "about", "data", "blob", "javascript", "ws", "wss" };
    std::string name;
    for (char c : scheme)
        name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* own : ownSchemes) {
        if (name == own) {
            std::fprintf(stderr, "siteshell: the scheme \"%s\" belongs to the web engine; it cannot be handed to the app\n", name.c_str());
            return false;
        }
    }
    if (name.empty() || schemeHandlers().contains(name)) {
        // A scheme is registered once per web context; the first handler keeps it.
        return !name.empty() && schemeHandlers()[name] == handler;
    }
    schemeHandlers()[name] = std::move(handler);
    webkit_web_context_register_uri_scheme(webContext(), name.c_str(), &startSchemeRequest, nullptr, nullptr);
    return true;
}

void WebKitEngineFactory::setCookies(const std::vector<base::HTTPCookie>& cookies, std::function<void()> completion)
{
    WebKitCookieManager* manager = webkit_website_data_manager_get_cookie_manager(webkit_web_context_get_website_data_manager(webContext()));
    struct Pending {
        size_t remaining;
        std::function<void()> completion;
    };
    auto* pending = new Pending { cookies.size(), std::move(completion) };
    if (cookies.empty()) {
        std::unique_ptr<Pending> done(pending);
        if (done->completion)
            done->completion();
        return;
    }
    for (auto& cookie : cookies) {
        SoupCookie* soupCookie = soup_cookie_new(cookie.name.c_str(), cookie.value.c_str(), cookie.domain.c_str(),
            cookie.path.empty() ? "/" : cookie.path.c_str(), -1);
        if (cookie.expiresDate > 0) {
            soup_cookie_set_expires(soupCookie, adoptGRef(g_date_time_new_from_unix_utc(cookie.expiresDate)));
        }
        soup_cookie_set_secure(soupCookie, cookie.isSecure);
        soup_cookie_set_http_only(soupCookie, cookie.isHTTPOnly);
        webkit_cookie_manager_add_cookie(
            manager, soupCookie, nullptr, [](GObject* source, GAsyncResult* result, gpointer data) {
                auto* pending = static_cast<Pending*>(data);
                GError* error = nullptr;
                if (!webkit_cookie_manager_add_cookie_finish(WEBKIT_COOKIE_MANAGER(source), result, &error)) {
                    std::fprintf(stderr, "siteshell: a cookie could not be stored: %s\n", error ? error->message : "");
                    g_clear_error(&error);
                }
                if (--pending->remaining == 0) {
                    std::unique_ptr<Pending> done(pending);
                    if (done->completion)
                        done->completion();
                }
            },
            pending);
        soup_cookie_free(soupCookie);
    }
}

} // namespace gtkbackend
