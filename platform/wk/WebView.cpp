/*
 * Implements the web view over an engine that the installed factory makes on first need, and
 * mirrors the page's scrolling into a scroll-view proxy. Making the engine applies the stored
 * agent and gesture setting and adds a main-frame script that posts the scroll position, the
 * content size and the inner-scroll flag back; pageDidScroll and applyPageScroll copy these into
 * the proxy. Offsets the user gives the proxy are sent to the page as window.scrollTo. A pull
 * recogniser and the wheel-burst logic let the proxy be pulled below the top only when the page is
 * at its top. Engine callbacks arrive through Client, which keeps the view alive and forwards them
 * to the navigation delegate, the UI delegate or key-path observers.
 */
#include "wk/WebView.h"
#include "base/Log.h"
#include "base/NotificationCenter.h"
#include "base/RunLoop.h"
#include "base/UserDefaults.h"
#include "ui/Window.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace wk {

// Empty until install is called; current aborts rather than hand out a null factory.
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

// Affects engines made from now on; a web view that already made its engine keeps it.
void WebViewEngineFactory::install(std::shared_ptr<WebViewEngineFactory> value)
{
    factory() = std::move(value);
}

// The scroll-view proxy's reporter: the main frame posts its scroll position and content size
// whenever either may have changed, and whether an element under the pointer that the wheel
// would scroll (a list of its own inside a page that does not scroll) lies scrolled away from
// its top; a wheel that scrolls such an element up is no pull of the page.
static constexpr const char* scrollMessageName = "siteshellScrollView";
// Page scrolls, resizes and the load always post; pointer moves and element scrolls post only when
// the inner-scroll flag flips. The script does nothing where the handler is not present.
static constexpr const char* scrollReporterScript = R"JS((function() {
    var handlers = window.webkit && window.webkit.messageHandlers;
    if (!handlers || !handlers.siteshellScrollView) return;
    var pointer = null, innerScrolled = false;
    var scrolledUnderPointer = function() {
        if (!pointer) return false;
        var root = document.scrollingElement || document.documentElement;
        for (var element = document.elementFromPoint(pointer.x, pointer.y); element && element !== root; element = element.parentElement) {
            if (element.scrollTop <= 0) continue;
            var overflow = getComputedStyle(element).overflowY;
            if (overflow === 'auto' || overflow === 'scroll' || overflow === 'overlay') return true;
        }
        return false;
    };
    var post = function() {
        var root = document.documentElement;
        innerScrolled = scrolledUnderPointer();
        handlers.siteshellScrollView.postMessage({ x: window.scrollX, y: window.scrollY,
            width: root ? root.scrollWidth : 0, height: root ? root.scrollHeight : 0, innerScrolled: innerScrolled });
    };
    var update = function() {
        if (scrolledUnderPointer() !== innerScrolled) post();
    };
    var follow = function(event) {
        pointer = { x: event.clientX, y: event.clientY };
        update();
    };
    window.addEventListener('scroll', post, { passive: true });
    window.addEventListener('resize', post);
    window.addEventListener('load', post);
    // Elements' own scrolling does not bubble: it is seen on its way down.
    document.addEventListener('scroll', update, { capture: true, passive: true });
    document.addEventListener('mousemove', follow, { capture: true, passive: true });
    document.addEventListener('wheel', follow, { capture: true, passive: true });
    document.addEventListener('mouseout', function(event) {
        if (event.relatedTarget) return;
        pointer = null;
        update();
    }, { capture: true, passive: true });
    post();
})();)JS";

// The default hook sends the script to the view's own engine; exchangeEvaluationHook swaps it for
// every web view at once.
static WebView::EvaluationHook& evaluationHookSlot()
{
    // Constant-initialised: a registrar running before main may replace it safely.
    static WebView::EvaluationHook hook = [](WebView& view, const std::string& script, ScriptCompletion completion) {
        view.platformEvaluateJavaScript(script, std::move(completion));
    };
    return hook;
}

std::shared_ptr<WebView> WebView::make(ui::Rect frame, WebViewConfiguration configuration)
{
    return std::make_shared<WebView>(frame, std::move(configuration));
}

// A missing user content controller is replaced by an empty one, so prepareScriptsFor and the rest
// use it without a null check. The agent default is read once here, so a later change does not
// reach this view.
WebView::WebView(ui::Rect frame, WebViewConfiguration configuration)
    : ui::View(frame)
    , m_configuration(std::move(configuration))
{
    if (!m_configuration.userContentController)
        m_configuration.userContentController = UserContentController::make();
    // Every web view made after the launch registered "UserAgent" sends it, whether or not a
    // page sets a custom agent of its own.
    if (auto agent = base::UserDefaults::standardUserDefaults().objectForKey("UserAgent"); agent.is_string())
        m_registeredUserAgent = agent.get<std::string>();
}

// The pending wheel-idle task is cancelled only while a main loop exists; that task also holds the
// view weakly, so it finds nothing once the view has gone.
WebView::~WebView()
{
    // The scroll view may outlive its web view in other hands: it stops reaching back here.
    if (m_scrollView)
        m_scrollView->removeContentOffsetObserver(m_scrollObserver);
    if (m_wheelIdle && base::RunLoop::hasMain())
        base::RunLoop::main().cancel(m_wheelIdle);
}

// Made on first need. Settings stored before then (the agent, back-forward gestures) are applied
// as it is made, and every engine gets the scroll handler and the reporter script.
WebViewEngine* WebView::engine()
{
    if (!m_engine) {
        m_engine = WebViewEngineFactory::current().makeEngine(*this, m_configuration);
        if (!agentForEngine().empty())
            m_engine->setCustomUserAgent(agentForEngine());
        if (m_allowsBackForwardNavigationGestures)
            m_engine->setAllowsBackForwardNavigationGestures(true);
        m_engine->addScriptMessageHandler(scrollMessageName, [this](const ScriptMessage& message) { pageDidScroll(message); });
        m_engine->addUserScript(UserScript { scrollReporterScript, UserScript::InjectionTime::AtDocumentEnd, true });
    }
    return m_engine.get();
}

// Scripts are switched on or off for the address before the load starts, so the new document
// begins with the matching setting.
void WebView::loadRequest(const URLRequest& request)
{
    prepareScriptsFor(request.url);
    engine()->load(request);
}

void WebView::loadHTMLString(const std::string& html, const std::string& baseURL)
{
    prepareScriptsFor(baseURL);
    engine()->loadHTMLString(html, baseURL);
}

// A scriptless document has no scroll reporter: the view follows it as its reporter would have
// said of an empty page, at its top and no larger than the view.
void WebView::prepareScriptsFor(const std::string& address)
{
    const bool scriptless = m_configuration.userContentController->isScriptlessAddress(address);
    engine()->setUserScriptsEnabled(!scriptless);
    // Example: a proxy of 320 by 480 gets a content size of 320 by 480 at offset (0, 0), so the
    // page cannot scroll and stays at its top for the pull.
    if (scriptless)
        applyPageScroll({ 0, 0 }, scrollView()->bounds().size, false);
}

void WebView::reload()
{
    engine()->reload();
}

// Stopping does not make an engine, and neither do the read-only accessors below: before the
// engine exists they answer as for an empty page with no history.
void WebView::stopLoading()
{
    if (m_engine)
        m_engine->stopLoading();
}

std::optional<std::string> WebView::backItemURL() const
{
    return m_engine ? m_engine->backItemURL() : std::nullopt;
}

std::optional<std::string> WebView::forwardItemURL() const
{
    return m_engine ? m_engine->forwardItemURL() : std::nullopt;
}

// Observers of canGoBack and canGoForward are told only when the engine actually removed the
// items.
bool WebView::removeAllBackForwardItems()
{
    if (!engine()->removeAllBackForwardItems())
        return false;
    Client::valueChanged(*this, "canGoBack");
    Client::valueChanged(*this, "canGoForward");
    return true;
}

// History moves turn scripts back on without asking prepareScriptsFor about the entry that is
// reached.
void WebView::goBack()
{
    engine()->setUserScriptsEnabled(true);
    engine()->goBack();
}

void WebView::goForward()
{
    engine()->setUserScriptsEnabled(true);
    engine()->goForward();
}

bool WebView::canGoBack() const
{
    return m_engine && m_engine->canGoBack();
}

bool WebView::canGoForward() const
{
    return m_engine && m_engine->canGoForward();
}

std::string WebView::URL() const
{
    return m_engine ? m_engine->url() : std::string();
}

std::string WebView::title() const
{
    return m_engine ? m_engine->title() : std::string();
}

// Gives 0 while progress is not reported, matching valueChanged, which drops estimatedProgress
// notices then.
double WebView::estimatedProgress() const
{
    if (!reportsProgress())
        return 0.0;
    return m_engine ? m_engine->estimatedProgress() : 0.0;
}

// A zero or negative zoom from the engine, or having no engine, reads as 1.
double WebView::pageZoom() const
{
    const double zoom = m_engine ? m_engine->pageZoom() : 1.0;
    return zoom > 0 ? zoom : 1.0;
}

// Stored for an engine made later; a live engine gets the agent from agentForEngine at once.
void WebView::setCustomUserAgent(std::string agent)
{
    m_customUserAgent = std::move(agent);
    if (m_engine)
        m_engine->setCustomUserAgent(agentForEngine());
}

namespace {

    // A drag in from one edge of the window that may begin only when the web view it lies on has
    // history that way; it moves through the history when it ends moving inward.
    class EdgeDragRecognizer final : public ui::ScreenEdgePanGestureRecognizer {
    public:
        // Back watches the left edge and Forward the right. The handler acts only on Ended, and
        // only when the total drag runs inward, with the sign flipped for Forward so that inward
        // is positive. Example: a Forward drag ending 30 points left of its start gives inward 30
        // and goes forward.
        explicit EdgeDragRecognizer(WebView::HistoryMove move)
            : m_move(move)
        {
            setEdges(move == WebView::HistoryMove::Back ? EdgeLeft : EdgeRight);
            addHandler([](ui::GestureRecognizer& recognizer) {
                auto& self = static_cast<EdgeDragRecognizer&>(recognizer);
                if (self.state() != State::Ended)
                    return;
                const double inward = self.translationInView(nullptr).x * (self.m_move == WebView::HistoryMove::Back ? 1 : -1);
                if (auto* webView = dynamic_cast<WebView*>(self.view()); webView && inward > 0)
                    webView->moveThroughHistoryByGesture(self.m_move);
            });
        }

        // Once the touch is 10 points from its start while still Possible, the drag fails unless
        // its inward part exceeds its vertical part. Example: for Back, dx 6 and dy 8 fails, while
        // dx 8 and dy 6 goes on.
        void touchMoved(ui::Point p) override
        {
            // Only a drag that first moves inward, more across than up or down, is the edge's.
            if (state() == State::Possible) {
                const double dx = (p.x - m_startLocation.x) * (m_move == WebView::HistoryMove::Back ? 1 : -1);
                const double dy = p.y - m_startLocation.y;
                if (std::hypot(dx, dy) >= 10 && dx <= std::abs(dy)) {
                    forceFail();
                    return;
                }
            }
            ui::ScreenEdgePanGestureRecognizer::touchMoved(p);
        }

    protected:
        // Decided at the start location. The view must be in a window and allow gestures, and
        // edgeDragMove must pick this recogniser's own direction, so at most one of the two
        // recognisers begins.
        bool mayBegin() const override
        {
            auto* webView = dynamic_cast<WebView*>(view());
            const ui::Window* window = webView ? webView->window() : nullptr;
            if (!webView || !window || !webView->allowsBackForwardNavigationGestures())
                return false;
            return WebView::edgeDragMove(m_startLocation.x, window->bounds().width(), webView->canGoBack(), webView->canGoForward()) == m_move;
        }

    private:
        WebView::HistoryMove m_move;
    };

} // namespace

// The two recognisers are made on the first enabling and are kept afterwards; while gestures are
// off, mayBegin refuses to begin.
void WebView::setAllowsBackForwardNavigationGestures(bool value)
{
    m_allowsBackForwardNavigationGestures = value;
    if (m_engine)
        m_engine->setAllowsBackForwardNavigationGestures(value);
    if (value && !m_backEdgeRecognizer) {
        m_backEdgeRecognizer = std::make_shared<EdgeDragRecognizer>(HistoryMove::Back);
        m_forwardEdgeRecognizer = std::make_shared<EdgeDragRecognizer>(HistoryMove::Forward);
        addGestureRecognizer(m_backEdgeRecognizer);
        addGestureRecognizer(m_forwardEdgeRecognizer);
    }
}

// Back is tested first, so a start lying in both bands goes back when it can. Example: if
// edgeWidth were 20, in a 320-wide window x 5 goes back when there is history, x 305 goes forward
// when there is history, and x 100 does nothing.
WebView::HistoryMove WebView::edgeDragMove(double startX, double windowWidth, bool canGoBack, bool canGoForward)
{
    constexpr double band = ui::ScreenEdgePanGestureRecognizer::edgeWidth;
    if (startX <= band && canGoBack)
        return HistoryMove::Back;
    if (startX >= windowWidth - band && canGoForward)
        return HistoryMove::Forward;
    return HistoryMove::None;
}

// Also serves the Back and Forward keys, so both obey the gesture setting; returns whether a move
// was made.
bool WebView::moveThroughHistoryByGesture(HistoryMove move)
{
    if (!m_allowsBackForwardNavigationGestures)
        return false;
    if (move == HistoryMove::Back && canGoBack()) {
        goBack();
        return true;
    }
    if (move == HistoryMove::Forward && canGoForward()) {
        goForward();
        return true;
    }
    return false;
}

bool WebView::keyDown(Key key)
{
    switch (key) {
    case Key::Back:
        return moveThroughHistoryByGesture(HistoryMove::Back);
    case Key::Forward:
        return moveThroughHistoryByGesture(HistoryMove::Forward);
    default:
        return false;
    }
}

namespace {

    // At top when no scrolled inner element lies under the pointer and the offset is within half a
    // point of the inset's top. Example: with an inset top of 64, offsets of -64 and -63.6 count
    // as at top, but -63 does not.
    bool isAtTop(const ui::ScrollView& scrollView, bool scrolledUnderPointer)
    {
        return !scrolledUnderPointer && scrollView.contentOffset().y <= -scrollView.contentInset().top + 0.5;
    }

    // A drag that starts with the page at its top and first moves downward: it pulls the content.
    class PullGestureRecognizer final : public ui::PanGestureRecognizer {
    public:
        // Shares the view's flag through a pointer, so each page report reaches the recogniser
        // without the view telling it.
        PullGestureRecognizer(std::weak_ptr<ui::ScrollView> scrollView, std::shared_ptr<const bool> scrolledUnderPointer)
            : m_scrollView(std::move(scrollView))
            , m_scrolledUnderPointer(std::move(scrolledUnderPointer))
        {
        }

        // After 10 points, the pull fails unless it moves down more than sideways. Example: dx 3
        // and dy 9.6 goes on; dx 8 and dy 6 fails, as does any upward move.
        void touchMoved(ui::Point p) override
        {
            if (state() == State::Possible) {
                const double dx = p.x - m_startLocation.x, dy = p.y - m_startLocation.y;
                if (std::hypot(dx, dy) >= 10 && dy <= std::abs(dx)) {
                    forceFail();
                    return;
                }
            }
            ui::PanGestureRecognizer::touchMoved(p);
        }

    protected:
        // Refuses when the scroll view has gone or the page is not at its top.
        bool mayBegin() const override
        {
            auto scrollView = m_scrollView.lock();
            return scrollView && isAtTop(*scrollView, *m_scrolledUnderPointer);
        }

    private:
        std::weak_ptr<ui::ScrollView> m_scrollView;
        std::shared_ptr<const bool> m_scrolledUnderPointer;
    };

    // The pull goes along with the page's other recognisers (a long press, a side menu's pan), as
    // a scroll view's drag does.
    class PullDelegate final : public ui::GestureRecognizerDelegate {
    public:
        // Always true, so the pull never blocks another recogniser and is never blocked by one.
        bool shouldRecognizeSimultaneouslyWithGestureRecognizer(ui::GestureRecognizer&, ui::GestureRecognizer&) override { return true; }
    };

    // A single delegate shared by the pull recognisers of every web view.
    std::shared_ptr<PullDelegate> pullDelegate()
    {
        static auto delegate = std::make_shared<PullDelegate>();
        return delegate;
    }

    // Each wheel notch moves the pull by 20 points, and a burst counts as over once wheelIdleTime
    // passes with no wheel event.
    constexpr double wheelPullStep = 20;
    constexpr double wheelIdleTime = 0.2;

} // namespace

// Made on first use, at the view's bounds and resizing with it. Its offset observer sends user
// scrolls to the page, but not while applyPageScroll is setting the offset from the page (which
// would echo back), and not for negative offsets, which belong to the pull.
std::shared_ptr<ui::ScrollView> WebView::scrollView()
{
    if (!m_scrollView) {
        m_scrollView = std::make_shared<ui::ScrollView>(bounds());
        m_scrollView->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
        m_scrollView->setClipsToBounds(true);
        m_scrollObserver = m_scrollView->addContentOffsetObserver([this](ui::Point, ui::Point offset) {
            // Offsets above the content's top are the pull's: the page stays at its top.
            if (m_applyingPageScroll || !m_engine || offset.y < 0 || offset.x < 0)
                return;
            // %f writes six decimals; for example, offset (0, 250) gives
            // "window.scrollTo(0.000000, 250.000000);".
            char script[96];
            std::snprintf(script, sizeof script, "window.scrollTo(%f, %f);", offset.x, offset.y);
            m_engine->evaluateJavaScript(script, {});
        });
        auto pull = std::make_shared<PullGestureRecognizer>(m_scrollView, m_scrolledUnderPointer);
        std::weak_ptr<ui::ScrollView> weakScrollView = m_scrollView;
        // Began starts the pull and falls through to set it to the drag's vertical translation;
        // Ended and Cancelled release it.
        pull->addHandler([weakScrollView](ui::GestureRecognizer& recognizer) {
            auto scrollView = weakScrollView.lock();
            if (!scrollView)
                return;
            switch (recognizer.state()) {
            case ui::GestureRecognizer::State::Began:
                scrollView->beginPull();
                [[fallthrough]];
            case ui::GestureRecognizer::State::Changed:
                scrollView->pullTo(static_cast<ui::PanGestureRecognizer&>(recognizer).translationInView(nullptr).y);
                break;
            case ui::GestureRecognizer::State::Ended:
            case ui::GestureRecognizer::State::Cancelled:
                scrollView->endPull();
                break;
            default:
                break;
            }
        });
        pull->setDelegate(pullDelegate());
        m_pullRecognizer = pull;
        m_scrollView->addGestureRecognizer(pull);
        // A view being made cannot hold subviews yet; the proxy joins it once it is shared.
        if (!weak_from_this().expired())
            addSubview(m_scrollView);
    } else if (!m_scrollView->superview() && !weak_from_this().expired()) {
        // A proxy made while the view was being constructed joins the view on a later call, once
        // the view is shared.
        addSubview(m_scrollView);
    }
    return m_scrollView;
}

// How far the pull moves the content down: the negated offset when the offset is negative, else 0.
// Example: an offset of -40 gives 40.
double WebView::contentShift() const
{
    return m_scrollView ? std::max(0.0, -m_scrollView->contentOffset().y) : 0.0;
}

// Returns true when the event went to the pull, and false when the page should scroll. Each notch
// moves m_wheelPull by -deltaY times 20, clamped at 0. Example: at the top, deltas -1, -1 and +1
// give pulls of 20, 40 and 20; a further +1 reaches 0, which ends the pull and hands the rest of
// the burst to the page.
bool WebView::scrollWheelOverContent(double deltaY, bool isStop)
{
    auto scroll = scrollView();
    // Each event cancels the idle timer and rearms it below, so a burst lasts as long as events
    // keep coming.
    if (m_wheelIdle && base::RunLoop::hasMain())
        base::RunLoop::main().cancel(m_wheelIdle);
    m_wheelIdle = 0;
    const bool atTop = isAtTop(*scroll, *m_scrolledUnderPointer);
    // As with a drag, only a burst that begins at the top, pulling, may pull: notches left over
    // once a burst that scrolled the page brings it back to its top are no pull.
    if (!m_wheelBurst) {
        m_wheelBurst = true;
        m_wheelBurstMayPull = atTop && deltaY < 0;
    }
    if (!scroll->isPulling()) {
        // The event goes to the page on a stop, a downward or zero delta, a page away from its
        // top, or a burst that did not start pulling. A stop ends the burst; anything else keeps
        // it open until the idle time passes.
        if (isStop || deltaY >= 0 || !atTop || !m_wheelBurstMayPull) {
            m_wheelBurst = !isStop;
            if (m_wheelBurst)
                waitForWheelBurstEnd();
            return false;
        }
        scroll->beginPull();
        m_wheelPull = 0;
    }
    m_wheelPull = std::max(0.0, m_wheelPull - deltaY * wheelPullStep);
    scroll->pullTo(m_wheelPull);
    if (isStop || m_wheelPull <= 0) {
        scroll->endPull();
        // Scrolling back past the pull's start hands the rest of the burst to the page.
        m_wheelBurst = !isStop;
        m_wheelBurstMayPull = false;
        if (m_wheelBurst)
            waitForWheelBurstEnd();
        return true;
    }
    waitForWheelBurstEnd();
    return true;
}

// Posts a one-shot task for wheelIdleTime later that ends the burst and any pull; the returned
// handle lets the next wheel event cancel it. The task holds the view weakly, so a pending timer
// does not keep it alive.
void WebView::waitForWheelBurstEnd()
{
    std::weak_ptr<ui::Object> weak = weak_from_this();
    m_wheelIdle = base::RunLoop::main().post([weak] {
        auto self = std::static_pointer_cast<WebView>(weak.lock());
        if (!self)
            return;
        self->m_wheelIdle = 0;
        self->m_wheelBurst = false;
        if (self->m_scrollView)
            self->m_scrollView->endPull();
    },
        wheelIdleTime);
}

// Missing or non-number fields read as 0, a missing or non-boolean innerScrolled reads as false,
// and a body that is not an object is ignored. Example: {y: 120, height: 2000} gives offset (0,
// 120) and size (0, 2000).
void WebView::pageDidScroll(const ScriptMessage& message)
{
    auto number = [&](const char* key) {
        auto it = message.body.find(key);
        return it != message.body.end() && it->is_number() ? it->get<double>() : 0.0;
    };
    if (!message.body.is_object())
        return;
    auto inner = message.body.find("innerScrolled");
    applyPageScroll({ number("x"), number("y") }, { number("width"), number("height") }, inner != message.body.end() && inner->is_boolean() && inner->get<bool>());
}

// Sets the flag that the pull recogniser and the wheel read, then the content size and offset,
// with m_applyingPageScroll keeping the offset observer from echoing back to the page. An active
// drag is never moved; a page reporting y 0 while the proxy is pulled to -40 leaves it at -40.
void WebView::applyPageScroll(ui::Point offset, ui::Size contentSize, bool scrolledUnderPointer)
{
    *m_scrolledUnderPointer = scrolledUnderPointer;
    auto scroll = scrollView();
    m_applyingPageScroll = true;
    scroll->setContentSize(contentSize);
    // A page at its top leaves a pull or a held refresh where it is.
    if (!scroll->isDragging() && (offset.y > 0 || scroll->contentOffset().y >= 0))
        scroll->setContentOffset(offset);
    m_applyingPageScroll = false;
}

// Tokens count up from m_nextObserverToken and are not reused; several observers may watch the
// same key path.
std::size_t WebView::addObserver(std::string keyPath, KeyValueObserver observer)
{
    auto token = m_nextObserverToken++;
    m_observers.emplace_back(token, std::move(keyPath), std::move(observer));
    return token;
}

// An unknown token is ignored.
void WebView::removeObserver(std::size_t token)
{
    std::erase_if(m_observers, [token](auto& entry) { return std::get<0>(entry) == token; });
}

// Any key path other than these five gives null.
base::Json WebView::valueForKeyPath(const std::string& keyPath) const
{
    if (keyPath == "estimatedProgress")
        return estimatedProgress();
    if (keyPath == "title")
        return title();
    if (keyPath == "URL")
        return URL();
    if (keyPath == "canGoBack")
        return canGoBack();
    if (keyPath == "canGoForward")
        return canGoForward();
    return nullptr;
}

// Every evaluation goes through the process-wide hook; the default hook calls
// platformEvaluateJavaScript.
void WebView::evaluateJavaScript(const std::string& script, ScriptCompletion completion)
{
    evaluationHookSlot()(*this, script, std::move(completion));
}

void WebView::evaluateJavaScriptInDocument(const std::string& documentID, const std::string& script, ScriptCompletion completion)
{
    // An empty documentID runs the script in whatever document is current; otherwise the engine's
    // scriptInDocument rewrites it for that document.
    evaluateJavaScript(documentID.empty() ? script : engine()->scriptInDocument(documentID, script), std::move(completion));
}

WebView::EvaluationHook WebView::exchangeEvaluationHook(EvaluationHook hook)
{
    // Returns the previous hook, so a caller can restore it or call through to it.
    return std::exchange(evaluationHookSlot(), hook);
}

WebView::EvaluationHook WebView::evaluationHook()
{
    return evaluationHookSlot();
}

// The path the default hook takes; it makes the engine if there is none yet.
void WebView::platformEvaluateJavaScript(const std::string& script, ScriptCompletion completion)
{
    engine()->evaluateJavaScript(script, std::move(completion));
}

// Engine-facing calls.

namespace {

    // Keeps the web view alive while a delegate runs: a delegate may let the last owner go.
    std::shared_ptr<ui::Object> protect(WebView& view)
    {
        // Null when no shared_ptr holds the view; then nothing extends its life.
        return view.weak_from_this().lock();
    }

} // namespace

// Posts the movie player's notification names, so observers of those names hear of a page's
// fullscreen video entering and leaving.
void WebView::Client::didEnterFullscreen(WebView&)
{
    base::NotificationCenter::defaultCenter().post("UIMoviePlayerControllerDidEnterFullscreenNotification");
}

void WebView::Client::didExitFullscreen(WebView&)
{
    base::NotificationCenter::defaultCenter().post("UIMoviePlayerControllerDidExitFullscreenNotification");
}

void WebView::Client::decidePolicy(WebView& view, const NavigationAction& action, DecisionHandler handler)
{
    auto keep = protect(view);
    if (auto delegate = view.navigationDelegate())
        delegate->decidePolicyForNavigationAction(view, action, std::move(handler));
}

// Each provisional start makes a new Navigation with the next number, and later callbacks for the
// load pass that same object on, so delegates can tell loads apart.
void WebView::Client::didStartProvisionalNavigation(WebView& view)
{
    auto keep = protect(view);
    view.m_navigation = Navigation { view.m_nextNavigation++ };
    if (auto delegate = view.navigationDelegate())
        delegate->didStartProvisionalNavigation(view, view.m_navigation);
}

void WebView::Client::didReceiveServerRedirect(WebView& view)
{
    auto keep = protect(view);
    if (auto delegate = view.navigationDelegate())
        delegate->didReceiveServerRedirectForProvisionalNavigation(view, view.m_navigation);
}

void WebView::Client::didCommitNavigation(WebView& view)
{
    auto keep = protect(view);
    // The view handles the commit before the delegate hears of it.
    view.didCommitPage();
    if (auto delegate = view.navigationDelegate())
        delegate->didCommitNavigation(view, view.m_navigation);
}

void WebView::Client::didFinishNavigation(WebView& view)
{
    auto keep = protect(view);
    if (auto delegate = view.navigationDelegate())
        delegate->didFinishNavigation(view, view.m_navigation);
}

// The log line of a failed load: a page that stays blank says why.
static void logLoadFailure(const WebView& view, const Error& error)
{
    // Cancelled loads log nothing. The address falls back to the view's URL and then to "a page";
    // an empty description is replaced by the form "error N" with the code.
    if (error.cancelled)
        return;
    const std::string& address = error.failingURL.empty() ? view.URL() : error.failingURL;
    base::log("web view: " + (address.empty() ? std::string("a page") : address) + " did not load: "
        + (error.description.empty() ? "error " + std::to_string(error.code) : error.description));
}

void WebView::Client::didFailProvisionalNavigation(WebView& view, const Error& engineError)
{
    auto keep = protect(view);
    // The engine's error is converted to the platform's form before it is logged and before the
    // delegate sees it.
    const Error error = Error::platformError(engineError);
    logLoadFailure(view, error);
    if (auto delegate = view.navigationDelegate())
        delegate->didFailProvisionalNavigation(view, view.m_navigation, error);
}

void WebView::Client::didFailNavigation(WebView& view, const Error& engineError)
{
    auto keep = protect(view);
    const Error error = Error::platformError(engineError);
    logLoadFailure(view, error);
    if (auto delegate = view.navigationDelegate())
        delegate->didFailNavigation(view, view.m_navigation, error);
}

void WebView::Client::decidePolicyForResponse(WebView& view, const NavigationResponse& response, ResponseDecisionHandler handler)
{
    auto keep = protect(view);
    if (auto delegate = view.navigationDelegate())
        delegate->decidePolicyForNavigationResponse(view, response, std::move(handler));
}

void WebView::Client::webContentProcessDidTerminate(WebView& view)
{
    auto keep = protect(view);
    if (auto delegate = view.navigationDelegate())
        delegate->webViewWebContentProcessDidTerminate(view);
}

void WebView::Client::valueChanged(WebView& view, const std::string& keyPath)
{
    auto keep = protect(view);
    // Progress notices are dropped while progress is not reported, as estimatedProgress itself
    // returns 0 then.
    if (keyPath == "estimatedProgress" && !view.reportsProgress())
        return;
    auto value = view.valueForKeyPath(keyPath);
    // A copy: an observer may add or remove observers.
    auto observers = view.m_observers;
    // The value is read once and given to every observer of that path.
    for (auto& [token, path, observer] : observers) {
        if (path == keyPath && observer)
            observer(keyPath, value);
    }
}

// With no UI delegate, a new-window request gets no web view; a delegate receives the opener's
// configuration.
std::shared_ptr<WebView> WebView::Client::createWebView(WebView& view, const NavigationAction& action, const WindowFeatures& features)
{
    auto keep = protect(view);
    if (auto delegate = view.uiDelegate())
        return delegate->createWebViewWithConfiguration(view, view.m_configuration, action, features);
    return nullptr;
}

// With no UI delegate, the completion is dropped, which by its type counts as done; the
// confirmation and prompt below likewise answer NO and no text.
void WebView::Client::runAlert(WebView& view, const std::string& message, const FrameInfo& frame, AlertCompletion completion)
{
    auto keep = protect(view);
    if (auto delegate = view.uiDelegate())
        delegate->runJavaScriptAlertPanelWithMessage(view, message, frame, std::move(completion));
}

void WebView::Client::runConfirm(WebView& view, const std::string& message, const FrameInfo& frame, ConfirmCompletion completion)
{
    auto keep = protect(view);
    if (auto delegate = view.uiDelegate())
        delegate->runJavaScriptConfirmPanelWithMessage(view, message, frame, std::move(completion));
}

void WebView::Client::runPrompt(WebView& view, const std::string& prompt, const std::string& defaultText, const FrameInfo& frame, PromptCompletion completion)
{
    auto keep = protect(view);
    if (auto delegate = view.uiDelegate())
        delegate->runJavaScriptTextInputPanelWithPrompt(view, prompt, defaultText, frame, std::move(completion));
}

} // namespace wk
