#pragma once

// The WebKit-style web view of the platform: a view that shows web content from an engine that
// the backend provides (WebKitGTK in the application, a scripted engine in tests). Navigation
// and page panels are answered by a navigation delegate and a UI delegate, held weakly.
#include "base/HTTPCookieStorage.h"
#include "base/Json.h"
#include "ui/GestureRecognizer.h"
#include "ui/ScrollView.h"
#include "ui/View.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace wk {

class WebView;

using HTTPHeaderFields = std::vector<std::pair<std::string, std::string>>;

struct URLRequest {
    std::string url;
    std::string HTTPMethod { "GET" };
    HTTPHeaderFields allHTTPHeaderFields {};
    // The body, as bytes; absent for none.
    std::optional<std::vector<std::uint8_t>> HTTPBody {};
    // The address of the top-level document the load belongs to: the request's own address
    // for a top-level load, the page's for a frame inside it. Empty when nobody said.
    std::string mainDocumentURL {};

    static URLRequest withURL(std::string url) { return { std::move(url) }; }
    // The first field of that name (case-insensitive), or nothing.
    std::optional<std::string> valueForHTTPHeaderField(std::string_view name) const;
    // Replaces every field of that name (case-insensitive) with one holding the value.
    void setValue(std::string value, std::string_view name);
};

struct Error {
    int code { 0 };
    std::string domain;
    std::string description;
    // The address whose load failed; empty when the engine did not say.
    std::string failingURL {};
    // The load was stopped (by the app, a newer load or the policy), not failed.
    bool cancelled { false };
};

// A completion that answers exactly once: later calls are ignored, and when the last copy is
// dropped without an answer, the fallback given at creation answers.
template <typename... Args>
class AnswerOnce {
public:
    AnswerOnce() = default;
    AnswerOnce(std::function<void(Args...)> answer, Args... fallback)
        : m_state(std::make_shared<State>(std::move(answer), std::tuple<Args...>(std::move(fallback)...)))
    {
    }

    void operator()(Args... args) const
    {
        if (m_state)
            m_state->answer(std::move(args)...);
    }
    explicit operator bool() const { return m_state != nullptr; }
    bool answered() const { return m_state && m_state->answered; }

private:
    struct State {
        State(std::function<void(Args...)> function, std::tuple<Args...> fallback)
            : function(std::move(function))
            , fallback(std::move(fallback))
        {
        }
        ~State()
        {
            if (!answered && function)
                std::apply(function, fallback);
        }
        void answer(Args... args)
        {
            if (answered)
                return;
            answered = true;
            auto call = std::move(function);
            function = nullptr;
            if (call)
                call(std::move(args)...);
        }
        std::function<void(Args...)> function;
        std::tuple<Args...> fallback;
        bool answered { false };
    };
    std::shared_ptr<State> m_state;
};

enum class NavigationActionPolicy { Cancel = 0,
    Allow = 1 };

enum class NavigationType { LinkActivated = 0,
    FormSubmitted = 1,
    BackForward = 2,
    Reload = 3,
    FormResubmitted = 4,
    Other = -1 };

struct FrameInfo {
    bool isMainFrame { true };
    URLRequest request;
};

struct NavigationAction {
    URLRequest request;
    NavigationType navigationType { NavigationType::Other };
    // Absent when the action asks for a new window.
    std::optional<FrameInfo> targetFrame;
    FrameInfo sourceFrame;
    bool isUserGesture { false };
};

struct WindowFeatures { };

// One navigation of a web view, from its provisional start to its end.
struct Navigation {
    std::uint64_t identifier { 0 };
};

// Called exactly once with the policy; a handler dropped without an answer allows.
using DecisionHandler = AnswerOnce<NavigationActionPolicy>;
// Panel answers; dropped without an answer: the alert is done, the confirmation is NO, the
// prompt answers no text.
using AlertCompletion = AnswerOnce<>;
using ConfirmCompletion = AnswerOnce<bool>;
using PromptCompletion = AnswerOnce<std::optional<std::string>>;

using ScriptCompletion = std::function<void(const std::optional<base::Json>& result, const std::optional<Error>& error)>;

struct UserScript {
    enum class InjectionTime { AtDocumentStart,
        AtDocumentEnd };
    std::string source;
    InjectionTime injectionTime { InjectionTime::AtDocumentEnd };
    bool forMainFrameOnly { true };
};

struct ScriptMessage {
    std::string name;
    base::Json body;
    // The web view whose page posted the message (filled by the web view's engine).
    std::weak_ptr<WebView> webView {};
};
using ScriptMessageHandler = std::function<void(const ScriptMessage&)>;

// The user scripts and script-message handlers a web view starts with. Pages post to a handler
// with window.webkit.messageHandlers.<name>.postMessage(body).
class UserContentController {
public:
    static std::shared_ptr<UserContentController> make() { return std::make_shared<UserContentController>(); }

    void addUserScript(UserScript script) { m_userScripts.push_back(std::move(script)); }
    const std::vector<UserScript>& userScripts() const { return m_userScripts; }
    void addScriptMessageHandler(ScriptMessageHandler handler, std::string name) { m_handlers.emplace_back(std::move(name), std::move(handler)); }
    const std::vector<std::pair<std::string, ScriptMessageHandler>>& scriptMessageHandlers() const { return m_handlers; }

private:
    std::vector<UserScript> m_userScripts;
    std::vector<std::pair<std::string, ScriptMessageHandler>> m_handlers;
};

struct WebViewConfiguration {
    bool allowsInlineMediaPlayback { false };
    bool allowsPictureInPictureMediaPlayback { false };
    // Never null: the default controller carries no script.
    std::shared_ptr<UserContentController> userContentController { UserContentController::make() };
};

enum class NavigationResponsePolicy { Cancel = 0,
    Allow = 1 };

// The answer to a main-frame load, before its content is shown.
struct NavigationResponse {
    std::string url;
    std::string MIMEType;
    int statusCode { 0 };
    bool isForMainFrame { true };
    bool canShowMIMEType { true };
};

// Called exactly once; dropped without an answer it allows what the engine can show and
// cancels the rest.
using ResponseDecisionHandler = AnswerOnce<NavigationResponsePolicy>;

// The optional methods of a navigation delegate, for callers that must know which of them a
// delegate implements (the fan-out of one web view's events to several delegates).
enum class NavigationDelegateMethod {
    DecidePolicyForNavigationAction,
    DecidePolicyForNavigationResponse,
    DidStartProvisionalNavigation,
    DidReceiveServerRedirectForProvisionalNavigation,
    DidFailProvisionalNavigation,
    DidCommitNavigation,
    DidFinishNavigation,
    DidFailNavigation,
    WebContentProcessDidTerminate,
};

// Implemented by a delegate that tells which methods it implements; a delegate without it is
// taken to implement them all.
class NavigationDelegateMethods {
public:
    virtual ~NavigationDelegateMethods() = default;
    virtual bool respondsToNavigationMethod(NavigationDelegateMethod) const = 0;
};

class NavigationDelegate;
bool respondsTo(const NavigationDelegate&, NavigationDelegateMethod);

// Every method is optional; the empty bodies answer nothing, so dropped handlers allow.
class NavigationDelegate {
public:
    virtual ~NavigationDelegate() = default;
    virtual void decidePolicyForNavigationAction(WebView&, const NavigationAction&, DecisionHandler) { }
    virtual void decidePolicyForNavigationResponse(WebView&, const NavigationResponse&, ResponseDecisionHandler) { }
    virtual void webViewWebContentProcessDidTerminate(WebView&) { }
    virtual void didStartProvisionalNavigation(WebView&, const Navigation&) { }
    virtual void didReceiveServerRedirectForProvisionalNavigation(WebView&, const Navigation&) { }
    virtual void didCommitNavigation(WebView&, const Navigation&) { }
    virtual void didFinishNavigation(WebView&, const Navigation&) { }
    virtual void didFailProvisionalNavigation(WebView&, const Navigation&, const Error&) { }
    virtual void didFailNavigation(WebView&, const Navigation&, const Error&) { }
};

class UIDelegate {
public:
    virtual ~UIDelegate() = default;
    // A web view for a new-window request, or null for none.
    virtual std::shared_ptr<WebView> createWebViewWithConfiguration(WebView&, const WebViewConfiguration&, const NavigationAction&, const WindowFeatures&) { return nullptr; }
    virtual void runJavaScriptAlertPanelWithMessage(WebView&, const std::string& message, const FrameInfo&, AlertCompletion) { }
    virtual void runJavaScriptConfirmPanelWithMessage(WebView&, const std::string& message, const FrameInfo&, ConfirmCompletion) { }
    virtual void runJavaScriptTextInputPanelWithPrompt(WebView&, const std::string& prompt, const std::string& defaultText, const FrameInfo&, PromptCompletion) { }
};

// What a backend supplies for one web view. The engine reports back through the web view's
// engine-facing calls (WebView::Client below).
class WebViewEngine {
public:
    virtual ~WebViewEngine() = default;
    virtual void load(const URLRequest&) = 0;
    virtual void reload() = 0;
    virtual void goBack() = 0;
    virtual void goForward() = 0;
    virtual bool canGoBack() const = 0;
    virtual bool canGoForward() const = 0;
    virtual std::string url() const = 0;
    virtual std::string title() const = 0;
    virtual double estimatedProgress() const = 0;
    // Points of the web view per CSS pixel (the page's zoom; 1 when it is not zoomed).
    virtual double pageZoom() const { return 1; }
    virtual void setCustomUserAgent(const std::string&) = 0;
    virtual void setAllowsBackForwardNavigationGestures(bool) { }
    // Added after creation: the web view's own scripts (the scroll-view proxy).
    virtual void addUserScript(const UserScript&) = 0;
    virtual void addScriptMessageHandler(const std::string& name, ScriptMessageHandler) = 0;
    virtual void evaluateJavaScript(const std::string& script, ScriptCompletion) = 0;
    // Evaluates and waits for the result (the legacy view's synchronous road); nothing on
    // failure or time-out.
    virtual std::optional<base::Json> evaluateJavaScriptSynchronously(const std::string& script, double timeout) = 0;
    virtual void stopLoading() { }
    // Shows the HTML text as the document of the base address.
    virtual void loadHTMLString(const std::string& html, const std::string& baseURL)
    {
        (void)html;
        (void)baseURL;
    }
    // Empties the back-forward list; false when the engine cannot.
    virtual bool removeAllBackForwardItems() { return false; }
    // The addresses of the back and forward items; nothing when there is none.
    virtual std::optional<std::string> backItemURL() const { return std::nullopt; }
    virtual std::optional<std::string> forwardItemURL() const { return std::nullopt; }
};

enum class WebsiteDataType {
    DiskCache,
    MemoryCache,
    Cookies,
    SessionStorage,
    OfflineWebApplicationCache,
    LocalStorage,
    IndexedDBDatabases,
    WebSQLDatabases,
};

class URLSchemeHandler;

class WebViewEngineFactory {
public:
    virtual ~WebViewEngineFactory() = default;
    virtual std::unique_ptr<WebViewEngine> makeEngine(WebView&, const WebViewConfiguration&) = 0;
    // The engine's own default user agent, as its pages report in navigator.userAgent.
    virtual std::string defaultUserAgent() = 0;
    // Removes the engine's stored website data of the types, modified since the time; the
    // completion runs on the main loop when done.
    virtual void removeWebsiteData(const std::set<WebsiteDataType>&, std::chrono::system_clock::time_point since, std::function<void()> completion) = 0;
    // Hands the requests of a scheme in every web view to the handler, from now on. False when
    // the engine refuses the scheme ("http" and "https" are the engine's own) or has already
    // given it a handler.
    virtual bool registerURLSchemeHandler(const std::string& scheme, std::shared_ptr<URLSchemeHandler>)
    {
        (void)scheme;
        return false;
    }
    // Stores the cookies in the engine's own cookie store; the completion runs on the main loop
    // once web views send them.
    virtual void setCookies(const std::vector<base::HTTPCookie>&, std::function<void()> completion)
    {
        if (completion)
            completion();
    }
    // Removes the cookies (by name, domain and path) from the engine's own cookie store; the
    // completion runs on the main loop once web views no longer send them.
    virtual void deleteCookies(const std::vector<base::HTTPCookie>&, std::function<void()> completion)
    {
        if (completion)
            completion();
    }
    // The cookies of the engine's store that go with a request to the address; the completion
    // runs on the main loop.
    virtual void cookiesForURL(const std::string& url, std::function<void(std::vector<base::HTTPCookie>)> completion)
    {
        (void)url;
        if (completion)
            completion({});
    }

    static WebViewEngineFactory& current();
    static void install(std::shared_ptr<WebViewEngineFactory>);
};

// The persistent website data (caches, cookies) of the engine's default session.
class WebsiteDataStore {
public:
    static WebsiteDataStore& defaultDataStore();
    void removeDataOfTypes(const std::set<WebsiteDataType>& types, std::chrono::system_clock::time_point modifiedSince, std::function<void()> completionHandler);

private:
    WebsiteDataStore() = default;
};

class WebView : public ui::View {
public:
    static std::shared_ptr<WebView> make(ui::Rect frame, WebViewConfiguration configuration = {});
    WebView(ui::Rect frame, WebViewConfiguration configuration);
    ~WebView() override;
    const char* className() const override { return "WKWebView"; }
    // Presses over web content belong to the page, not to the chrome.
    bool passesPointerToContent() const override { return true; }
    ui::ScrollView* contentScrollView() override { return scrollView().get(); }

    const WebViewConfiguration& configuration() const { return m_configuration; }

    std::shared_ptr<NavigationDelegate> navigationDelegate() const { return m_navigationDelegate.lock(); }
    void setNavigationDelegate(std::weak_ptr<NavigationDelegate> delegate) { m_navigationDelegate = std::move(delegate); }
    std::shared_ptr<wk::UIDelegate> uiDelegate() const { return m_uiDelegate.lock(); }
    void setUIDelegate(std::weak_ptr<wk::UIDelegate> delegate) { m_uiDelegate = std::move(delegate); }

    void loadRequest(const URLRequest&);
    void loadHTMLString(const std::string& html, const std::string& baseURL);
    void reload();
    void stopLoading();
    void goBack();
    void goForward();
    virtual bool canGoBack() const;
    virtual bool canGoForward() const;
    // Empties the back-forward list; false when the engine offers no way to.
    bool removeAllBackForwardItems();
    // The addresses of the back-forward list's back and forward items, when there are any.
    std::optional<std::string> backItemURL() const;
    std::optional<std::string> forwardItemURL() const;
    std::string URL() const;
    std::string title() const;
    double estimatedProgress() const;
    // Points of the view per CSS pixel of the page: a point in the view divided by it is the
    // point the page's own coordinates (elementFromPoint) use.
    double pageZoom() const;

    // The agent a page sees: the custom one when set, else the registered "UserAgent" default
    // as it stood when this web view was made, else the engine's own.
    const std::string& customUserAgent() const { return m_customUserAgent; }
    void setCustomUserAgent(std::string);
    bool allowsBackForwardNavigationGestures() const { return m_allowsBackForwardNavigationGestures; }
    void setAllowsBackForwardNavigationGestures(bool);

    // A proxy of the page's scrolling, lying over the content as the web view's subview (what
    // is added to it shows over the page, at the offset): the page reports its scroll position
    // and content size; a new content offset of zero or more set here scrolls the page.
    //
    // The pull beyond the top (ui/ScrollView.h) comes from the user:
    // - a drag with the primary button that starts while the page is scrolled to its top and
    //   first moves downward (10 points, more down than sideways) pulls by its downward
    //   distance; it takes the rest of the drag from the page (no click or selection comes of
    //   it) and ends at the release. A drag that starts lower, or first moves another way,
    //   stays the page's own;
    // - wheel or touchpad scrolling upward while the page is at its top pulls by 20 points a
    //   wheel notch (or a touchpad unit); scrolling back down lessens the pull; the pull ends
    //   when the touchpad stops or after 0.2 s without a further event.
    // While the content is pulled or held below its top (a negative offset), the page shows
    // shifted down by that much (contentShift()); the page's own reports of lying at its top
    // leave such a shift as it is.
    std::shared_ptr<ui::ScrollView> scrollView();
    double contentShift() const;
    // Wheel or touchpad scrolling over the content (deltaY < 0: upward). True when it pulled.
    bool scrollWheelOverContent(double deltaY, bool isStop);

    // Key-value observing of "estimatedProgress", "title", "URL", "canGoBack" and
    // "canGoForward": the observer gets the key path and the new value.
    using KeyValueObserver = std::function<void(const std::string& keyPath, const base::Json& newValue)>;
    std::size_t addObserver(std::string keyPath, KeyValueObserver);
    void removeObserver(std::size_t token);

    // Evaluates the script in the page; the completion (optional) gets the result (absent for
    // undefined and null) and the error. Every evaluation passes the replaceable evaluation
    // hook, which by default is the engine's own evaluation.
    void evaluateJavaScript(const std::string& script, ScriptCompletion = {});
    using EvaluationHook = void (*)(WebView&, const std::string& script, ScriptCompletion);
    // Installs a new hook and returns the one it replaces.
    static EvaluationHook exchangeEvaluationHook(EvaluationHook);
    static EvaluationHook evaluationHook();
    // The engine's own evaluation, without the hook.
    void platformEvaluateJavaScript(const std::string& script, ScriptCompletion);

    WebViewEngine* engine();

    // Engine-facing calls: the engine reports what happens in the page. Each runs the delegate
    // (when set and alive) and keeps the web view alive for the call.
    struct Client {
        static void decidePolicy(WebView&, const NavigationAction&, DecisionHandler);
        static void didStartProvisionalNavigation(WebView&);
        static void didReceiveServerRedirect(WebView&);
        static void didCommitNavigation(WebView&);
        static void didFinishNavigation(WebView&);
        // A failed load (not a stopped one) is written to the log with its address and reason.
        static void didFailProvisionalNavigation(WebView&, const Error&);
        static void didFailNavigation(WebView&, const Error&);
        static void decidePolicyForResponse(WebView&, const NavigationResponse&, ResponseDecisionHandler);
        static void webContentProcessDidTerminate(WebView&);
        // Notifies the observers of the key path with the engine's current value.
        static void valueChanged(WebView&, const std::string& keyPath);
        static std::shared_ptr<WebView> createWebView(WebView&, const NavigationAction&, const WindowFeatures&);
        static void runAlert(WebView&, const std::string& message, const FrameInfo&, AlertCompletion);
        static void runConfirm(WebView&, const std::string& message, const FrameInfo&, ConfirmCompletion);
        static void runPrompt(WebView&, const std::string& prompt, const std::string& defaultText, const FrameInfo&, PromptCompletion);
        // An element of the page (a playing video) took the full screen, or gave it back: posted
        // on the default notification centre as the platform's movie-player notifications
        // ("UIMoviePlayerControllerDidEnterFullscreenNotification", "...DidExitFullscreen..."),
        // with no object, for whoever observes them.
        static void didEnterFullscreen(WebView&);
        static void didExitFullscreen(WebView&);
    };

protected:
    // Whether the view tells how far a load has got (estimatedProgress and its observers).
    virtual bool reportsProgress() const { return true; }
    // A new page was committed in the main frame (before the delegate hears of it).
    virtual void didCommitPage() { }

private:
    base::Json valueForKeyPath(const std::string& keyPath) const;
    void pageDidScroll(const ScriptMessage&);

    WebViewConfiguration m_configuration;
    std::weak_ptr<NavigationDelegate> m_navigationDelegate;
    std::weak_ptr<wk::UIDelegate> m_uiDelegate;
    std::string m_customUserAgent;
    std::string m_registeredUserAgent;
    const std::string& agentForEngine() const { return m_customUserAgent.empty() ? m_registeredUserAgent : m_customUserAgent; }
    bool m_allowsBackForwardNavigationGestures { false };
    std::shared_ptr<ui::ScrollView> m_scrollView;
    std::shared_ptr<ui::GestureRecognizer> m_pullRecognizer;
    std::size_t m_scrollObserver { 0 };
    double m_wheelPull { 0 };
    std::uint64_t m_wheelIdle { 0 };
    bool m_applyingPageScroll { false };
    std::vector<std::tuple<std::size_t, std::string, KeyValueObserver>> m_observers;
    std::size_t m_nextObserverToken { 1 };
    Navigation m_navigation;
    std::uint64_t m_nextNavigation { 1 };
    std::unique_ptr<WebViewEngine> m_engine;
};

} // namespace wk

namespace wk {

class LegacyWebView;

// How a load of the legacy web view came about. A link or a form counts as clicked or
// submitted only when the user did it; what a script starts is Other.
enum class WebViewNavigationType { LinkClicked = 0,
    FormSubmitted = 1,
    BackForward = 2,
    Reload = 3,
    FormResubmitted = 4,
    Other = 5 };

// The legacy web view's delegate: every method is optional. It hears of top-level loads only.
class LegacyWebViewDelegate {
public:
    virtual ~LegacyWebViewDelegate() = default;
    // Asked before every navigation, frames inside the page included (the request's
    // mainDocumentURL tells them apart); false keeps the web view from loading it.
    virtual bool shouldStartLoadWithRequest(LegacyWebView&, const URLRequest&, WebViewNavigationType) { return true; }
    virtual void webViewDidStartLoad(LegacyWebView&) { }
    virtual void webViewDidFinishLoad(LegacyWebView&) { }
    virtual void didFailLoadWithError(LegacyWebView&, const Error&) { }
};

// The legacy web view of the platform: the same engine under the older delegate shape. It
// tells no progress of its own (a page that wants a bar simulates one). Its script evaluation is
// synchronous: the main context runs until the result arrives or a time-out passes, so a hung
// page cannot freeze the app; the main loop's other work (timers, replies) may run meanwhile.
// Like every web view it sends the registered "UserAgent" default when it has no agent of its
// own.
//
// What its delegate is not asked about, it does by itself:
// - a page's alert, confirmation and prompt show as the app's panels, titled with the page's
//   host, over the controller at the root of its window (wk/ScriptPanels.h);
// - a link or script that asks for a new window loads in this view instead, and the delegate
//   hears of that load as of the click that asked for it;
// - a "tel:", "mailto:" or "sms:" address that the delegate lets load is handed to the system
//   (when the top-level document or the user asked for it) and not loaded.
class LegacyWebView : public WebView {
public:
    static std::shared_ptr<LegacyWebView> make(ui::Rect frame);
    explicit LegacyWebView(ui::Rect frame);
    const char* className() const override { return "UIWebView"; }

    std::shared_ptr<LegacyWebViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<LegacyWebViewDelegate> delegate) { m_delegate = std::move(delegate); }

    // Whether the view hands a load of the address to the system instead of loading it.
    static bool isSystemAddress(std::string_view address);
    // Loads a new window's request here, on the next turn of the main loop; the delegate is
    // asked about that load as about the action that asked for the window.
    void loadNewWindowRequest(const NavigationAction&);
    // The new window's action a load of the address comes from, once; nothing for other loads.
    std::optional<NavigationAction> takeNewWindowAction(const std::string& address);

    // The script's result as text; empty when it fails, gives nothing or times out.
    std::string stringByEvaluatingJavaScriptFromString(const std::string& script);
    // The longest a synchronous evaluation waits, in seconds.
    static constexpr double scriptTimeout = 5;

protected:
    bool reportsProgress() const override { return false; }

private:
    std::weak_ptr<LegacyWebViewDelegate> m_delegate;
    std::optional<NavigationAction> m_newWindowAction;
};

} // namespace wk
