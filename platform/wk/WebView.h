#pragma once

// The WebKit-style web view of the platform: a view that shows web content from an engine that
// the backend provides (WebKitGTK in the application, a scripted engine in tests). Navigation
// and page panels are answered by a navigation delegate and a UI delegate, held weakly.
#include "base/HTTPCookieStorage.h"
#include "base/Json.h"
#include "ui/GestureRecognizer.h"
#include "ui/ScrollView.h"
#include "ui/View.h"
#include "wk/AnswerOnce.h"
#include "wk/Error.h"
#include "wk/Navigation.h"
#include "wk/NavigationDelegate.h"
#include "wk/UIDelegate.h"
#include "wk/URLRequest.h"
#include "wk/UserContentController.h"
#include "wk/WebViewConfiguration.h"
#include "wk/WebsiteDataStore.h"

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

using ScriptCompletion = std::function<void(const std::optional<base::Json>& result, const std::optional<Error>& error)>;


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
    virtual void addScriptMessageHandler(const std::string& name, ScriptMessageHandler, ScriptMessageSource = ScriptMessageSource::AllFrames) = 0;
    virtual void evaluateJavaScript(const std::string& script, ScriptCompletion) = 0;
    // The script made to run only in the document a message named (ScriptMessage::documentID):
    // the page's side checks, when the script arrives, that it still shows that document.
    virtual std::string scriptInDocument(const std::string& documentID, const std::string& script) const
    {
        (void)documentID;
        return script;
    }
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
    // Whether the documents of the loads that follow run the view's scripts (those given with the
    // configuration and those added since); on when the engine starts.
    virtual void setUserScriptsEnabled(bool) { }
    // Empties the back-forward list; false when the engine cannot.
    virtual bool removeAllBackForwardItems() { return false; }
    // The addresses of the back and forward items; nothing when there is none.
    virtual std::optional<std::string> backItemURL() const { return std::nullopt; }
    virtual std::optional<std::string> forwardItemURL() const { return std::nullopt; }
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
    // With the gestures allowed, the view goes back and forward as a phone's edge swipe does: a
    // drag with the primary button that starts within the screen-edge band (the window's edge,
    // ScreenEdgePanGestureRecognizer::edgeWidth) and moves inward goes back from the left edge
    // and forward from the right one, at its release, when there is history that way. Such a
    // drag is the view's alone (a side menu's swipe does not see it); elsewhere, or with no
    // history that way, a drag keeps its other meanings. The desktop's back and forward
    // commands (Alt+Left, Alt+Right, the mouse's side buttons) reach keyDown and do the same.
    // The engine's own gestures answer touchpads and touch screens.
    bool allowsBackForwardNavigationGestures() const { return m_allowsBackForwardNavigationGestures; }
    void setAllowsBackForwardNavigationGestures(bool);
    enum class HistoryMove { None,
        Back,
        Forward };
    static HistoryMove edgeDragMove(double startX, double windowWidth, bool canGoBack, bool canGoForward);
    // Goes that way when the gestures are allowed and there is history that way; true when it went.
    bool moveThroughHistoryByGesture(HistoryMove);
    bool keyDown(Key) override;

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
    //   when the touchpad stops or after 0.2 s without a further event. As with the drag, only
    //   a burst (events less than 0.2 s apart, up to a touchpad's stop) that begins at the top
    //   and upward pulls: one that scrolled the page first stays the page's to its end.
    // The page is at its top when its document is, and no element under the pointer that the
    // wheel would scroll (a list with a scroll bar of its own) lies scrolled down: there the
    // wheel and the drag are that element's, as a finger on a list scrolls the list.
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
    // The same, run only if the page still shows the document that posted a message (its
    // ScriptMessage::documentID; empty runs it in whatever document is shown). Decided where
    // the script runs, so a navigation on its way cannot take the script into the next page.
    void evaluateJavaScriptInDocument(const std::string& documentID, const std::string& script, ScriptCompletion = {});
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
    void applyPageScroll(ui::Point offset, ui::Size contentSize, bool scrolledUnderPointer);
    void prepareScriptsFor(const std::string& address);
    void waitForWheelBurstEnd();

    WebViewConfiguration m_configuration;
    std::weak_ptr<NavigationDelegate> m_navigationDelegate;
    std::weak_ptr<wk::UIDelegate> m_uiDelegate;
    std::string m_customUserAgent;
    std::string m_registeredUserAgent;
    const std::string& agentForEngine() const { return m_customUserAgent.empty() ? m_registeredUserAgent : m_customUserAgent; }
    bool m_allowsBackForwardNavigationGestures { false };
    std::shared_ptr<ui::ScrollView> m_scrollView;
    std::shared_ptr<ui::GestureRecognizer> m_pullRecognizer;
    std::shared_ptr<ui::GestureRecognizer> m_backEdgeRecognizer;
    std::shared_ptr<ui::GestureRecognizer> m_forwardEdgeRecognizer;
    std::size_t m_scrollObserver { 0 };
    double m_wheelPull { 0 };
    std::uint64_t m_wheelIdle { 0 };
    // A burst of wheel events: from the first until the touchpad stops or 0.2 s pass without one.
    bool m_wheelBurst { false };
    bool m_wheelBurstMayPull { false };
    // Reported by the page; shared with the pull recogniser, which may outlive this view.
    std::shared_ptr<bool> m_scrolledUnderPointer { std::make_shared<bool>(false) };
    bool m_applyingPageScroll { false };
    std::vector<std::tuple<std::size_t, std::string, KeyValueObserver>> m_observers;
    std::size_t m_nextObserverToken { 1 };
    Navigation m_navigation;
    std::uint64_t m_nextNavigation { 1 };
    std::unique_ptr<WebViewEngine> m_engine;
};

} // namespace wk
