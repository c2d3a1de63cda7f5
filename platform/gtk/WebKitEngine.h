#pragma once

// The WebKitGTK engine behind wk::WebView: maps the web view's signals onto the web view's
// delegates and observers. One file a concern: WebKitEngine.cpp (the view), WebKitEngineNavigation.cpp,
// WebKitEngineScripts.cpp, WebKitWebsiteData.cpp, WebKitURLSchemes.cpp, WebKitCookies.cpp.
#include "gtk/FirstFrameGate.h"
#include "gtk/GObjectHandles.h"
#include "wk/WebView.h"

#include <webkit2/webkit2.h>

#include <deque>
#include <map>
#include <optional>

namespace gtkbackend {

class WebKitEngine final : public wk::WebViewEngine {
public:
    WebKitEngine(wk::WebView&, const wk::WebViewConfiguration&);
    ~WebKitEngine() override;

    // ^wk::WebViewEngine
    void load(const wk::URLRequest&) override;
    void reload() override;
    void goBack() override;
    void goForward() override;
    bool canGoBack() const override;
    bool canGoForward() const override;
    std::string url() const override;
    std::string title() const override;
    double estimatedProgress() const override;
    double pageZoom() const override;
    void setCustomUserAgent(const std::string&) override;
    void setAllowsBackForwardNavigationGestures(bool) override;
    void addUserScript(const wk::UserScript&) override;
    void setUserScriptsEnabled(bool) override;
    void addScriptMessageHandler(const std::string& name, wk::ScriptMessageHandler, wk::ScriptMessageSource) override;
    std::string scriptInDocument(const std::string& documentID, const std::string& script) const override;
    void evaluateJavaScript(const std::string& script, wk::ScriptCompletion) override;
    std::optional<base::Json> evaluateJavaScriptSynchronously(const std::string& script, double timeout) override;
    void stopLoading() override;
    void loadHTMLString(const std::string& html, const std::string& baseURL) override;
    bool removeAllBackForwardItems() override;
    std::optional<std::string> backItemURL() const override;
    std::optional<std::string> forwardItemURL() const override;

    GtkWidget* widget() const { return GTK_WIDGET(m_webView.get()); }
    // Whether the engine has had a frame of a page to show, so that drawing the widget reaches it.
    bool hasFirstFrame() const { return m_firstFrameGate->isOpen(); }
    static WebKitEngine* forView(wk::WebView&);
    // The engine of a WebKit web view, when one of ours made it.
    static WebKitEngine* forWebKitView(WebKitWebView*);
    wk::WebView& owner() const { return m_owner; }
    // True while the page's script waits for the answer to an alert, a confirmation or a
    // prompt. The page's process draws nothing new until then: a widget resized now would show
    // no page at all, so the window keeps it at the size it has.
    bool isWaitingForScriptDialog() const { return m_openDialogs > 0; }
    // The header fields of this web view's last load of the address, when the address has an
    // app-handled scheme; each is handed over once.
    std::optional<wk::HTTPHeaderFields> takeSchemeLoadHeaders(const std::string& uri);
    // The engine makes the values of script messages and of evaluated scripts in a JavaScript
    // context of its own, shared by every view, and lets it go some seconds after its last use:
    // the heap freed with it keeps the process waking for a second while the page is at rest.
    // The process holds the context of the newest value it was given instead (one the engine
    // makes after letting its own go takes the held one's place), so letting go frees nothing;
    // the held heap is a small one.
    static void holdValueContext(JSCValue*);
    static JSCContext* heldValueContext();

private:
    struct MessageHandler {
        std::string name;
        wk::ScriptMessageHandler handler;
        wk::ScriptMessageSource source { wk::ScriptMessageSource::AllFrames };
        std::weak_ptr<wk::WebView> webView;
        SignalConnection signal;
    };

    static gboolean decidePolicy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer);
    static void loadChanged(WebKitWebView*, WebKitLoadEvent, gpointer);
    static gboolean loadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError*, gpointer);
    static void propertyChanged(GObject*, GParamSpec*, gpointer);
    static void backForwardChanged(WebKitBackForwardList*, WebKitBackForwardListItem*, gpointer, gpointer);
    static GtkWidget* create(WebKitWebView*, WebKitNavigationAction*, gpointer);
    static gboolean scriptDialog(WebKitWebView*, WebKitScriptDialog*, gpointer);
    static void scriptMessageReceived(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer);
    // The script world of the main frame's relays to handlers of the main frame only: no
    // page script runs in it, and no other frame has a script there.
    static constexpr const char* mainFrameWorld = "siteshell-main-frame";
    static void webProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer);
    static void loadingChanged(GObject*, GParamSpec*, gpointer);

    wk::NavigationAction navigationAction(WebKitNavigationAction*, bool newWindow) const;
    void reportLoadEvent(WebKitLoadEvent);
    void reportLoadFailure(const GError*, const char* uri, bool triedForAnotherApp = false);
    bool engineRefusedStartedAddress() const;
    void releaseHeldStart();
    void scheduleLoadRecovery();
    void recoverDroppedLoad();
    bool loadLostWithProcess() const;
    bool loadDropped() const;
    void rememberIssuedLoad(std::function<void()>);
    void installUserScript(GRefPtr<WebKitUserScript>);
    wk::FrameInfo mainFrame() const;
    // The engine's error as the platform's, with the address that failed when there is one.
    static wk::Error makeError(const GError*, const char* failingURI = nullptr);
    std::shared_ptr<ui::Object> protectOwner() const { return m_owner.weak_from_this().lock(); }

    wk::WebView& m_owner;
    GRefPtr<WebKitUserContentManager> m_content;
    GRefPtr<WebKitWebView> m_webView;
    std::unique_ptr<FirstFrameGate> m_firstFrameGate;
    std::vector<SignalConnection> m_connections;
    std::vector<std::unique_ptr<MessageHandler>> m_messageHandlers;
    // Every script given to the content manager, in order (handlers' relays too): taken out of it
    // for a scriptless document and given back for the next one.
    std::vector<GRefPtr<WebKitUserScript>> m_userScripts;
    bool m_userScriptsEnabled { true };
    std::map<std::string, wk::HTTPHeaderFields> m_schemeLoadHeaders;
    int m_openDialogs { 0 };
    bool m_loadedAnything { false };
    bool m_loading { false };
    bool m_committed { false };
    bool m_failed { false };
    // The address the current load started for, as the engine gave it.
    std::string m_startedURI;
    // The app's last load until it commits or fails, issued again when the engine drops it.
    static constexpr int maximumLoadRetries = 2;
    std::function<void()> m_issuedLoad;
    int m_loadRetries { 0 };
    bool m_reissuing { false };
    // The app's load was handed to the engine and has not started yet: a web process that ends
    // now takes it without a start, a failure or a finish.
    bool m_issuedNotStarted { false };
    // The engine said its web process ended since the app's load was issued or the current one started.
    bool m_processEndReported { false };
    // Addresses for other apps that the engine was let to try to find out their frame (newest
    // last); the top document's attempt fails in the main frame, a frame's attempt is never heard of.
    static constexpr size_t maximumProbes = 16;
    std::deque<wk::NavigationAction> m_probes;
    bool m_probeSinceLastStart { false };
    bool m_startHeld { false };
    bool m_probeFinishing { false };
};

class WebKitEngineFactory final : public wk::WebViewEngineFactory {
public:
    std::unique_ptr<wk::WebViewEngine> makeEngine(wk::WebView&, const wk::WebViewConfiguration&) override;
    std::string defaultUserAgent() override;
    void removeWebsiteData(const std::set<wk::WebsiteDataType>&, std::chrono::system_clock::time_point since, std::function<void()> completion) override;
    bool registerURLSchemeHandler(const std::string& scheme, std::shared_ptr<wk::URLSchemeHandler>) override;
    void setCookies(const std::vector<base::HTTPCookie>&, std::function<void()> completion) override;
    void deleteCookies(const std::vector<base::HTTPCookie>&, std::function<void()> completion) override;
    void cookiesForURL(const std::string& url, std::function<void(std::vector<base::HTTPCookie>)> completion) override;

    // The one web context of the app's web views: they share its processes, its registered
    // schemes and its website data. Made on first use, once the bundle is known: its website
    // data (cookies, local storage, IndexedDB, the cache) lives on disk in this app's own
    // folders, and only for the app's run when they cannot be had.
    static WebKitWebContext* webContext();
    // The HTTP client's shared cookie storage reads its persistent cookies of earlier runs from
    // the app's website data folder, beside the engine's, and keeps them there from now on; with
    // no folder they stay in memory for the run. Called once at start, before any request.
    static void keepHTTPCookiesWithWebsiteData();
    // Whether the app serves the scheme (lower case) itself.
    static bool isAppScheme(const std::string& scheme);

    // Starts the engine's web and network processes at once, before any web view of the app
    // exists: a hidden web view loads an empty document. The app's web views are made related
    // to it, so their pages run in that one web process instead of each starting its own.
    // Called once the toolkit is up; without it every web view starts a process of its own.
    static void startProcesses();
};

} // namespace gtkbackend
