// The web view engine's navigation: its policy decisions, its load events as the delegate hears
// them, and the loads the engine drops.
#include "gtk/WebKitEngine.h"

#include "base/Log.h"
#include "base/RunLoop.h"
#include "gtk/GtkBackend.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace gtkbackend {

static std::string webkitURI(WebKitWebView* view)
{
    const char* uri = webkit_web_view_get_uri(view);
    return uri ? uri : "";
}

wk::Error WebKitEngine::makeError(const GError* error, const char* failingURI)
{
    wk::Error made { error->code, g_quark_to_string(error->domain), error->message ? error->message : "" };
    made.failingURL = failingURI ? failingURI : "";
    // A stopped load is told apart from a failed one by its domain and code, when the web view
    // hands the error on (wk::Error::platformError).
    return made;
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
    return std::find(std::begin(shown), std::end(shown), scheme) != std::end(shown) || WebKitEngineFactory::isAppScheme(scheme);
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
        m_startedURI = webkitURI(m_webView);
        m_issuedNotStarted = false;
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
        if (engineRefusedStartedAddress()) {
            // The engine shows an empty page in place of an address it will not load (a port
            // it blocks) and says nothing else: the load failed, and the page hears so.
            GUniquePtr<GError> refused(g_error_new_literal(WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT,
                "Not allowed to use restricted network port"));
            reportLoadFailure(refused.get(), m_startedURI.c_str());
            break;
        }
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
    // The failure of a load that an app's load not yet started replaces leaves that one be.
    if (!m_issuedNotStarted)
        m_issuedLoad = nullptr;
    auto failure = makeError(error, uri);
    failure.cancelled = failure.cancelled || triedForAnotherApp;
    if (m_committed)
        wk::WebView::Client::didFailNavigation(m_owner, failure);
    else
        wk::WebView::Client::didFailProvisionalNavigation(m_owner, failure);
}

// A load started for a web address that commits the engine's empty page was refused by the
// engine before any request went out.
bool WebKitEngine::engineRefusedStartedAddress() const
{
    if (webkitURI(m_webView) != "about:blank")
        return false;
    const char* scheme = g_uri_peek_scheme(m_startedURI.c_str());
    return scheme && (std::string_view(scheme) == "http" || std::string_view(scheme) == "https");
}

void WebKitEngine::loadingChanged(GObject*, GParamSpec*, gpointer data)
{
    auto* self = static_cast<WebKitEngine*>(data);
    if (webkit_web_view_is_loading(self->m_webView))
        return;
    if (self->m_issuedNotStarted || (self->m_loading && !self->m_committed && !self->m_failed))
        self->scheduleLoadRecovery();
}

// A load that stopped before committing ends with a failure, which the engine reports right
// after this change, and a web process that ends says so right after it too; only a load still
// unaccounted for once those have had their turn was dropped.
void WebKitEngine::scheduleLoadRecovery()
{
    base::MainQueue::async([owner = m_owner.weak_from_this(), view = &m_owner] {
        auto keep = owner.lock();
        if (!keep)
            return;
        if (WebKitEngine* engine = forView(*view))
            engine->recoverDroppedLoad();
    });
}

// Whether the web process that ended took the page's load with it: the load was issued and had
// not started, or started and neither committed nor failed. The engine reports the end before
// it stops loading.
bool WebKitEngine::loadLostWithProcess() const
{
    return m_processEndReported && (m_issuedNotStarted || (m_loading && !m_committed && !m_failed));
}

// Whether the engine, loading nothing now, dropped the page's load: it started and neither
// committed nor failed, or its web process ended before it started (a load the delegate refused
// never starts either, but loses no process).
bool WebKitEngine::loadDropped() const
{
    if (webkit_web_view_is_loading(m_webView))
        return false;
    return (m_loading && !m_committed && !m_failed) || loadLostWithProcess();
}

// A web process that ends while a page's load has been issued or started but not committed
// takes the load with it: the engine neither fails nor finishes it, and the page would stay
// blank. Under load it happens at launch without any word from the engine, when the first
// pages' loads are issued while the web process comes up. Such a load is issued again, twice at
// most; when it is lost a third time the page hears of it as of any ended web process, and the
// load ends as failed.
void WebKitEngine::recoverDroppedLoad()
{
    if (webkit_web_view_is_loading(m_webView))
        return;
    if (!loadDropped()) {
        // Refused, or replaced by a load that has ended since.
        m_issuedNotStarted = false;
        return;
    }
    m_loading = false;
    m_issuedNotStarted = false;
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

} // namespace gtkbackend
