// The web view over the scripted engine: delegates, observers, panels, history, website data
// and the scroll-view proxy.
#include "base/UserDefaults.h"
#include "common/CaseName.h"
#include "testing/ScriptedWebEngine.h"
#include "testing/TestBackend.h"
#include "wk/LegacyWebView.h"
#include "wk/URLProtocol.h"

#include <map>

#include <gtest/gtest.h>

namespace {

using testbackend::ScriptedWebEngine;

// A delegate that records what it is told and answers as the test sets it up.
struct RecordingDelegate : wk::NavigationDelegate, wk::UIDelegate {
    // Every callback appends one short string here, in the order it arrives, so a test can compare
    // the whole sequence at once.
    std::vector<std::string> events;
    std::optional<wk::NavigationActionPolicy> policy; // absent: keep the handler unanswered
    // Holds the handler while policy is unset. Resetting it to {} is how a test drops the handler
    // without ever answering it.
    wk::DecisionHandler keptHandler;
    // A copy of the most recent action, so a test can look at its targetFrame after the call has
    // returned.
    std::optional<wk::NavigationAction> lastAction;
    // Null unless a test sets it, so createWebViewWithConfiguration answers with no window by
    // default.
    std::shared_ptr<wk::WebView> newWindow;
    // When false, the alert completion is kept in keptAlert, while the confirm and prompt
    // completions are destroyed unanswered at the end of their callbacks.
    bool answerPanels { true };
    bool confirmAnswer { true };
    // Left empty, the prompt is answered with no text.
    std::optional<std::string> promptAnswer;
    wk::AlertCompletion keptAlert;

    // Records the URL. It answers at once with policy when one is set; otherwise it stores the
    // handler so a later test step can answer it or drop it.
    void decidePolicyForNavigationAction(wk::WebView&, const wk::NavigationAction& action, wk::DecisionHandler handler) override
    {
        lastAction = action;
        events.push_back("decide " + action.request.url);
        if (policy)
            handler(*policy);
        else
            keptHandler = handler;
    }
    void didStartProvisionalNavigation(wk::WebView& view, const wk::Navigation&) override { events.push_back("start " + view.URL()); }
    void didReceiveServerRedirectForProvisionalNavigation(wk::WebView& view, const wk::Navigation&) override { events.push_back("redirect " + view.URL()); }
    void didCommitNavigation(wk::WebView&, const wk::Navigation&) override { events.push_back("commit"); }
    void didFinishNavigation(wk::WebView&, const wk::Navigation&) override { events.push_back("finish"); }
    void didFailProvisionalNavigation(wk::WebView&, const wk::Navigation&, const wk::Error& error) override { events.push_back("failProvisional " + error.description); }
    void didFailNavigation(wk::WebView&, const wk::Navigation&, const wk::Error& error) override { events.push_back("fail " + error.description); }

    // Notes whether the action names a target frame ("framed" or "unframed") and returns whatever
    // newWindow holds.
    std::shared_ptr<wk::WebView> createWebViewWithConfiguration(wk::WebView&, const wk::WebViewConfiguration&, const wk::NavigationAction& action, const wk::WindowFeatures&) override
    {
        events.push_back("create " + action.request.url + (action.targetFrame ? " framed" : " unframed"));
        return newWindow;
    }
    void runJavaScriptAlertPanelWithMessage(wk::WebView&, const std::string& message, const wk::FrameInfo&, wk::AlertCompletion completion) override
    {
        events.push_back("alert " + message);
        if (answerPanels)
            completion();
        else
            keptAlert = completion;
    }
    void runJavaScriptConfirmPanelWithMessage(wk::WebView&, const std::string& message, const wk::FrameInfo&, wk::ConfirmCompletion completion) override
    {
        events.push_back("confirm " + message);
        if (answerPanels) {
            completion(confirmAnswer);
            completion(!confirmAnswer); // a second answer is ignored
        }
    }
    void runJavaScriptTextInputPanelWithPrompt(wk::WebView&, const std::string& prompt, const std::string& defaultText, const wk::FrameInfo&, wk::PromptCompletion completion) override
    {
        events.push_back("prompt " + prompt + "|" + defaultText);
        if (answerPanels)
            completion(promptAnswer);
    }
};

// Each test gets a fresh 320x480 view. One recording delegate serves as both its navigation
// delegate and its UI delegate.
class WebViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The run loop returned here is driven by hand, through runPending and advance. Nothing
        // queued on it runs until a test does so.
        loop = testbackend::installDefaults();
        view = wk::WebView::make({ 0, 0, 320, 480 });
        delegate = std::make_shared<RecordingDelegate>();
        view->setNavigationDelegate(delegate);
        view->setUIDelegate(delegate);
        // The cast is unchecked. Every test below treats the view's engine as the scripted one.
        // The pointer does not own the engine.
        engine = static_cast<ScriptedWebEngine*>(view->engine());
    }
    std::shared_ptr<testbackend::ManualRunLoop> loop;
    std::shared_ptr<wk::WebView> view;
    std::shared_ptr<RecordingDelegate> delegate;
    ScriptedWebEngine* engine { nullptr };
};

// The user agent is captured when each load is made. The first load was made before
// setCustomUserAgent and keeps "". Setting the agent later does not change that record.
TEST_F(WebViewTest, LoadRecordsTheUserAgentOfThatMoment)
{
    view->loadRequest(wk::URLRequest::withURL("http://127.0.0.1/a"));
    view->setCustomUserAgent("Agent/2");
    view->loadRequest(wk::URLRequest::withURL("http://127.0.0.1/b"));
    ASSERT_EQ(engine->loads().size(), 2u);
    EXPECT_EQ(engine->loads()[0].userAgent, "");
    EXPECT_EQ(engine->loads()[1].userAgent, "Agent/2");
    EXPECT_EQ(view->customUserAgent(), "Agent/2");
}

// delegateAnswer goes into delegate->policy. A false withDelegate clears the navigation delegate.
// An empty expected means decidePolicy gets no answer back.
struct DecisionCase {
    const char* name;
    std::optional<wk::NavigationActionPolicy> delegateAnswer;
    bool withDelegate;
    std::optional<wk::NavigationActionPolicy> expected;
};

class Decisions : public WebViewTest, public testing::WithParamInterface<DecisionCase> { };

// Cancel and Allow are answered at once. Kept gets nothing because the delegate holds on to the
// handler. NoDelegate gets Allow.
TEST_P(Decisions, HandlerAnswersOnce)
{
    if (!GetParam().withDelegate)
        view->setNavigationDelegate({});
    delegate->policy = GetParam().delegateAnswer;
    auto answer = engine->decidePolicy("http://127.0.0.1/next");
    EXPECT_EQ(answer, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, Decisions, testing::Values(DecisionCase { "Cancel", wk::NavigationActionPolicy::Cancel, true, wk::NavigationActionPolicy::Cancel }, DecisionCase { "Allow", wk::NavigationActionPolicy::Allow, true, wk::NavigationActionPolicy::Allow }, DecisionCase { "Kept", std::nullopt, true, std::nullopt }, DecisionCase { "NoDelegate", std::nullopt, false, wk::NavigationActionPolicy::Allow }), testsupport::CaseName());

TEST_F(WebViewTest, KeptHandlerAnswersLaterOrAllowsWhenDropped)
{
    std::vector<wk::NavigationActionPolicy> answers;
    // The second argument is the answer the handler gives if it is destroyed without being called.
    // The second half of the test relies on it.
    wk::DecisionHandler handler([&](wk::NavigationActionPolicy policy) { answers.push_back(policy); }, wk::NavigationActionPolicy::Allow);
    view->setNavigationDelegate(delegate);
    wk::WebView::Client::decidePolicy(*view, wk::NavigationAction {}, handler);
    // Dropping this copy while the delegate still holds one gives no answer: answers ends up with
    // Cancel alone, not Allow then Cancel.
    handler = {};
    ASSERT_TRUE(delegate->keptHandler);
    delegate->keptHandler(wk::NavigationActionPolicy::Cancel);
    // Only the first call counts, so this Allow is ignored.
    delegate->keptHandler(wk::NavigationActionPolicy::Allow);
    // Dropping the last copy after it has answered adds nothing more.
    delegate->keptHandler = {};
    EXPECT_EQ(answers, std::vector<wk::NavigationActionPolicy> { wk::NavigationActionPolicy::Cancel });

    answers.clear();
    // The temporary handler dies here, so the delegate's keptHandler is its only remaining copy.
    wk::WebView::Client::decidePolicy(*view, wk::NavigationAction {},
        wk::DecisionHandler([&](wk::NavigationActionPolicy policy) { answers.push_back(policy); }, wk::NavigationActionPolicy::Allow));
    EXPECT_TRUE(answers.empty());
    // Dropping that only copy unanswered delivers the default, Allow.
    delegate->keptHandler = {};
    EXPECT_EQ(answers, std::vector<wk::NavigationActionPolicy> { wk::NavigationActionPolicy::Allow });
}

// The second argument to decidePolicy makes an action with no target frame. requestNewWindow
// passes that action on to createWebViewWithConfiguration, which returns the null newWindow.
TEST_F(WebViewTest, NewWindowRequestHasNoTargetFrame)
{
    delegate->policy = wk::NavigationActionPolicy::Allow;
    engine->decidePolicy("http://127.0.0.1/popup", true);
    ASSERT_TRUE(delegate->lastAction);
    EXPECT_FALSE(delegate->lastAction->targetFrame.has_value());
    wk::NavigationAction action = *delegate->lastAction;
    EXPECT_EQ(engine->requestNewWindow(action), nullptr);
    EXPECT_EQ(delegate->events.back(), "create http://127.0.0.1/popup unframed");
}

TEST_F(WebViewTest, NavigationEventsReachTheDelegateInOrder)
{
    view->loadRequest(wk::URLRequest::withURL("http://127.0.0.1/a"));
    // Each start and redirect entry records view->URL() at the moment of the callback. The
    // redirect entry therefore already shows /b.
    engine->startProvisionalNavigation("http://127.0.0.1/a");
    engine->receiveServerRedirect("http://127.0.0.1/b");
    engine->commitNavigation();
    engine->finishNavigation();
    engine->startProvisionalNavigation("http://127.0.0.1/c");
    // A failure before any commit arrives as failProvisional. The failure after /d commits arrives
    // as fail.
    engine->failNavigation({ -1, "NSURLErrorDomain", "offline" });
    engine->startProvisionalNavigation("http://127.0.0.1/d");
    engine->commitNavigation();
    engine->failNavigation({ -1, "NSURLErrorDomain", "reset" });
    std::vector<std::string> expected = { "start http://127.0.0.1/a", "redirect http://127.0.0.1/b", "commit", "finish",
        "start http://127.0.0.1/c", "failProvisional offline", "start http://127.0.0.1/d", "commit", "fail reset" };
    EXPECT_EQ(delegate->events, expected);
}

TEST_F(WebViewTest, ObserversSeeProgressAndTitleUntilRemoved)
{
    std::vector<double> progress;
    std::vector<std::string> titles;
    // The token is kept so that only this observer can be removed later. The title observer stays
    // registered until the end of the test.
    auto token = view->addObserver("estimatedProgress", [&](const std::string& keyPath, const base::Json& value) {
        EXPECT_EQ(keyPath, "estimatedProgress");
        progress.push_back(value.get<double>());
    });
    view->addObserver("title", [&](const std::string&, const base::Json& value) { titles.push_back(value.get<std::string>()); });
    engine->setEstimatedProgress(0.1);
    engine->setEstimatedProgress(0.7);
    engine->setTitle("Home");
    view->removeObserver(token);
    // This value is not delivered to the removed observer, but the view still takes it:
    // estimatedProgress() reads 1.0.
    engine->setEstimatedProgress(1.0);
    EXPECT_EQ(progress, (std::vector<double> { 0.1, 0.7 }));
    EXPECT_EQ(titles, std::vector<std::string> { "Home" });
    EXPECT_DOUBLE_EQ(view->estimatedProgress(), 1.0);
    EXPECT_EQ(view->title(), "Home");
}

TEST_F(WebViewTest, BackForwardListFollowsCommits)
{
    EXPECT_FALSE(view->canGoBack());
    engine->completeNavigation("http://127.0.0.1/1");
    engine->completeNavigation("http://127.0.0.1/2");
    engine->completeNavigation("http://127.0.0.1/3");
    EXPECT_TRUE(view->canGoBack());
    EXPECT_FALSE(view->canGoForward());
    // Two steps back from /3 reach /1, the oldest entry, so canGoBack turns false.
    view->goBack();
    view->goBack();
    EXPECT_EQ(view->URL(), "http://127.0.0.1/1");
    EXPECT_FALSE(view->canGoBack());
    view->goForward();
    EXPECT_EQ(view->URL(), "http://127.0.0.1/2");
    // Completing a load from /2 throws away /3. The list becomes /1, /2, /4, with /4 current.
    engine->completeNavigation("http://127.0.0.1/4"); // drops the forward entry
    EXPECT_FALSE(view->canGoForward());
    // Going back from /4 lands on /2, with /1 behind and /4 ahead. The asserts below need both
    // directions.
    view->goBack();
    EXPECT_EQ(view->URL(), "http://127.0.0.1/2");

    // Cleared with a way both back and forward: the observers of both hear that it is gone.
    ASSERT_TRUE(view->canGoBack());
    ASSERT_TRUE(view->canGoForward());
    std::map<std::string, std::vector<bool>> heard;
    for (const char* keyPath : { "canGoBack", "canGoForward" })
        view->addObserver(keyPath, [&heard](const std::string& path, const base::Json& value) { heard[path].push_back(value.get<bool>()); });
    // The call returns true. The current page stays /2, as the last assert shows.
    EXPECT_TRUE(view->removeAllBackForwardItems());
    EXPECT_EQ(heard["canGoBack"], std::vector<bool> { false });
    EXPECT_EQ(heard["canGoForward"], std::vector<bool> { false });
    EXPECT_EQ(view->URL(), "http://127.0.0.1/2");
}

// Two classes that take the same requests: the one registered last answers, and registering a
// class again makes it the last.
TEST(URLProtocolClasses, TheLaterRegistrationAnswers)
{
    // A class takes a request when its URL begins with the scheme and a colon. For example,
    // "x-two:page" matches "x-two", while "x-other:page" matches nothing.
    auto takes = [](std::string scheme) {
        return [scheme](const wk::URLRequest& request) { return request.url.starts_with(scheme + ":"); };
    };
    const wk::URLProtocol::Class first { "FirstOfTwoProtocols", takes("x-two"), {}, {} };
    const wk::URLProtocol::Class second { "SecondOfTwoProtocols", takes("x-two"), {}, {} };
    const auto request = wk::URLRequest::withURL("x-two:page");
    auto answering = [&]() -> std::string {
        auto* found = wk::URLProtocol::classForRequest(request);
        return found ? found->name : "none";
    };

    wk::URLProtocol::registerClass(first);
    EXPECT_EQ(answering(), "FirstOfTwoProtocols");
    wk::URLProtocol::registerClass(second);
    EXPECT_EQ(answering(), "SecondOfTwoProtocols");
    // Registering first again moves it back to the last place, so it answers again.
    wk::URLProtocol::registerClass(first);
    EXPECT_EQ(answering(), "FirstOfTwoProtocols");
    EXPECT_EQ(wk::URLProtocol::classForRequest(wk::URLRequest::withURL("x-other:page")), nullptr);

    // Classes are unregistered by name. Each removal hands the requests to the class registered
    // before it, and "none" once the list is empty. The test leaves nothing registered.
    wk::URLProtocol::unregisterClass("FirstOfTwoProtocols");
    EXPECT_EQ(answering(), "SecondOfTwoProtocols");
    wk::URLProtocol::unregisterClass("SecondOfTwoProtocols");
    EXPECT_EQ(answering(), "none");
}

TEST_F(WebViewTest, PanelsReachTheUIDelegate)
{
    delegate->confirmAnswer = false;
    delegate->promptAnswer = "typed";
    // Each run returns a record of the answer. The alert has nothing to answer but the fact that
    // it was answered.
    EXPECT_TRUE(engine->runAlert("hello")->answered);
    auto confirm = engine->runConfirm("sure?");
    EXPECT_TRUE(confirm->answered);
    // False comes from confirmAnswer. The delegate's second call, with true, does not change it.
    EXPECT_FALSE(confirm->confirmed);
    auto prompt = engine->runPrompt("name?", "anon");
    EXPECT_EQ(prompt->text, std::optional<std::string>("typed"));
    EXPECT_EQ(delegate->events, (std::vector<std::string> { "alert hello", "confirm sure?", "prompt name?|anon" }));
}

TEST_F(WebViewTest, PanelsAnswerOnceWhenDroppedOrWithoutDelegate)
{
    delegate->answerPanels = false;
    auto alert = engine->runAlert("kept");
    // While the delegate keeps the alert completion, the alert stays unanswered. Dropping the
    // completion answers it.
    EXPECT_FALSE(alert->answered);
    delegate->keptAlert = {};
    EXPECT_TRUE(alert->answered);

    auto confirm = engine->runConfirm("dropped");
    // The confirm and prompt completions were destroyed unanswered inside the delegate, so they
    // count as answered on return: false for confirm, no text for prompt.
    EXPECT_TRUE(confirm->answered);
    EXPECT_FALSE(confirm->confirmed);
    auto prompt = engine->runPrompt("dropped", "x");
    EXPECT_TRUE(prompt->answered);
    EXPECT_FALSE(prompt->text.has_value());

    // With no UI delegate, an alert is still answered and a confirm comes back false.
    view->setUIDelegate({});
    EXPECT_TRUE(engine->runAlert("nobody")->answered);
    EXPECT_FALSE(engine->runConfirm("nobody")->confirmed);
}

TEST_F(WebViewTest, DelegatesAreHeldWeakly)
{
    std::weak_ptr<RecordingDelegate> weak = delegate;
    // The view holds its delegates weakly, so this reset destroys the delegate. Navigation
    // decisions then fall back to Allow, as if no delegate were set.
    delegate.reset();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(engine->decidePolicy("http://127.0.0.1/x"), wk::NavigationActionPolicy::Allow);
}

TEST_F(WebViewTest, WebsiteDataRemovalIsRecordedAndCompletes)
{
    // The removal list is static and shared by every test, so it is cleared before it is counted.
    auto& removals = testbackend::ScriptedWebEngineFactory::websiteDataRemovals();
    removals.clear();
    bool done = false;
    wk::WebsiteDataStore::defaultDataStore().removeDataOfTypes(
        { wk::WebsiteDataType::DiskCache, wk::WebsiteDataType::MemoryCache, wk::WebsiteDataType::Cookies },
        std::chrono::system_clock::time_point {}, [&] { done = true; });
    ASSERT_EQ(removals.size(), 1u);
    EXPECT_EQ(removals[0].types.size(), 3u);
    EXPECT_EQ(removals[0].since, std::chrono::system_clock::time_point {});
    // The removal is recorded at once. Its completion waits on the run loop until runPending.
    EXPECT_FALSE(done);
    loop->runPending();
    EXPECT_TRUE(done);
}

TEST_F(WebViewTest, ScrollViewFollowsThePageAndScrollsIt)
{
    auto scroll = view->scrollView();
    // Each call to scrollView returns the same object.
    ASSERT_EQ(scroll, view->scrollView());
    scroll->setAlwaysBounceVertical(true);
    scroll->setContentInsetAdjustmentBehavior(ui::ScrollViewContentInsetAdjustment::Never);
    EXPECT_TRUE(view->scrollView()->alwaysBounceVertical());

    // A position the page posts under "siteshellScrollView" moves the offset and sets the content
    // size. It evaluates no script back into the page.
    engine->postScriptMessage("siteshellScrollView", base::Json::parse(R"({"x":0,"y":120,"width":320,"height":2000})"));
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 120);
    EXPECT_DOUBLE_EQ(scroll->contentSize().height, 2000);
    EXPECT_TRUE(engine->evaluatedScripts().empty()) << "a reported position is not sent back";

    // Setting the offset from the native side evaluates exactly one script, and that script calls
    // window.scrollTo.
    scroll->setContentOffset({ 0, 0 });
    ASSERT_EQ(engine->evaluatedScripts().size(), 1u);
    EXPECT_NE(engine->evaluatedScripts()[0].find("window.scrollTo("), std::string::npos);
}

// Wheel bursts over the page: a step is a notch (up below 0) or a pause; a notch the pull
// does not take scrolls the page 40 points, as the engine would, and the page reports it.
struct WheelStep {
    // -1 is one notch up and 1 is one notch down.
    double deltaY;
    // When above 0, this is the number of seconds the loop is advanced, and deltaY is ignored.
    double pause { 0 };
};

struct WheelBurstCase {
    const char* name;
    // The page's scroll offset when the burst begins.
    double startY;
    std::vector<WheelStep> steps;
    // Whether isPulling is expected to turn true at some point during the burst.
    bool pulled;
    // At or above 0: the page itself does not scroll, and the pointer lies over a list of its
    // own scrolled this far down, which the notches the pull does not take scroll instead.
    double listY { -1 };
    // The list offset expected after the last notch. It is checked only when listY is at or above
    // 0.
    double listEndY { 0 };
};

class WheelBursts : public WebViewTest, public testing::WithParamInterface<WheelBurstCase> { };

// Makes count identical notch steps.
std::vector<WheelStep> notches(int count, double deltaY) { return std::vector<WheelStep>(static_cast<size_t>(count), WheelStep { deltaY }); }

// Joins step lists so a case can be written as a sum, such as five notches down followed by nine
// up.
std::vector<WheelStep> operator+(std::vector<WheelStep> a, const std::vector<WheelStep>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_P(WheelBursts, PullOnlyFromABurstThatBeganAtTheTop)
{
    auto scroll = view->scrollView();
    double pageY = GetParam().startY;
    double listY = GetParam().listY;
    const bool overList = listY >= 0;
    auto report = [&] {
        char body[128];
        // When the pointer is over a list, the page reports a height of 480, equal to the view's,
        // so it cannot scroll itself. innerScrolled is true only while the list is below its top;
        // a list at 0 reports false.
        std::snprintf(body, sizeof body, R"({"x":0,"y":%f,"width":320,"height":%d,"innerScrolled":%s})", pageY, overList ? 480 : 2000, listY > 0 ? "true" : "false");
        engine->postScriptMessage("siteshellScrollView", base::Json::parse(body));
    };
    report();
    bool pulled = false;
    for (const auto& step : GetParam().steps) {
        if (step.pause > 0) {
            loop->advance(step.pause);
            continue;
        }
        // A notch the view takes is checked for a pull. Otherwise it scrolls 40 points, clamped at
        // 0. For example, list 400 with two notches up ends at 320. From a list at 400, ten
        // notches reach the top and fifteen more in that burst still do not pull.
        if (view->scrollWheelOverContent(step.deltaY, false)) {
            pulled = pulled || scroll->isPulling();
        } else {
            double& scrolled = overList ? listY : pageY;
            scrolled = std::max(0.0, scrolled + step.deltaY * 40);
            report();
        }
        // In these cases, 0.03 s between notches keeps them in one burst. A 0.3 s pause starts a
        // new burst, which can pull once the top has been reached.
        loop->advance(0.03);
    }
    EXPECT_EQ(pulled, GetParam().pulled);
    if (overList) {
        EXPECT_EQ(listY, GetParam().listEndY) << "the notches the pull did not take scrolled the list";
    }
    // A second after the last notch, no pull is expected to remain.
    loop->advance(1);
    EXPECT_FALSE(scroll->isPulling());
}

INSTANTIATE_TEST_SUITE_P(Bursts, WheelBursts,
    testing::Values(WheelBurstCase { "UpAtTheTop", 0, notches(5, -1), true },
        WheelBurstCase { "DownThenUpInOneBurst", 0, notches(5, 1) + notches(9, -1), false },
        WheelBurstCase { "BackAtTheTopThenUpAfterAPause", 0, notches(5, 1) + notches(5, -1) + std::vector<WheelStep> { { 0, 0.3 } } + notches(4, -1), true },
        WheelBurstCase { "UpFromBelowTheTop", 120, notches(9, -1), false },
        WheelBurstCase { "DownAtTheTopThenUp", 0, notches(1, 1) + notches(4, -1), false },
        // The page does not scroll; a list of its own under the pointer does.
        WheelBurstCase { "UpOverAListScrolledDown", 0, notches(2, -1), false, 400, 320 },
        WheelBurstCase { "UpOverAListBackAtItsTopInTheBurst", 0, notches(25, -1), false, 400, 0 },
        WheelBurstCase { "UpOverAListAtItsTopAfterAPause", 0, notches(3, -1) + std::vector<WheelStep> { { 0, 0.3 } } + notches(4, -1), true, 80, 0 },
        WheelBurstCase { "UpOverAListAtItsTop", 0, notches(5, -1), true, 0, 0 }),
    testsupport::CaseName());

// A drag that starts in the screen-edge band goes through the history that way, if any.
struct EdgeDragCase {
    const char* name;
    double startX;
    bool canGoBack, canGoForward;
    wk::WebView::HistoryMove expected;
};

class EdgeDrags : public testing::TestWithParam<EdgeDragCase> { };

TEST_P(EdgeDrags, GoThroughHistoryOnlyFromTheBandWithHistoryThatWay)
{
    const auto& c = GetParam();
    // The width is 375, so the bands are x ≤ 20 on the left and x ≥ 355 on the right. 21 and 354
    // fall outside them. A band moves only if the history has an entry that way.
    EXPECT_EQ(wk::WebView::edgeDragMove(c.startX, 375, c.canGoBack, c.canGoForward), c.expected);
}

using Move = wk::WebView::HistoryMove;
INSTANTIATE_TEST_SUITE_P(BandAndHistory, EdgeDrags,
    testing::Values(EdgeDragCase { "LeftEdgeWithHistoryBehind", 3, true, false, Move::Back },
        EdgeDragCase { "LeftBandsInnerEdge", 20, true, true, Move::Back },
        EdgeDragCase { "JustInsideTheLeftBand", 21, true, true, Move::None },
        EdgeDragCase { "LeftEdgeWithoutHistoryBehind", 3, false, true, Move::None },
        EdgeDragCase { "RightEdgeWithHistoryAhead", 372, false, true, Move::Forward },
        EdgeDragCase { "RightBandsInnerEdge", 355, true, true, Move::Forward },
        EdgeDragCase { "JustInsideTheRightBand", 354, true, true, Move::None },
        EdgeDragCase { "RightEdgeWithoutHistoryAhead", 372, true, false, Move::None },
        EdgeDragCase { "Middle", 187, true, true, Move::None }),
    testsupport::CaseName());

TEST_F(WebViewTest, ScrollViewOutlivesItsWebView)
{
    auto scroll = view->scrollView();
    view.reset();
    // The scroll view still keeps its own offset after its web view is gone.
    scroll->setContentOffset({ 0, 40 });
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 40);
}

TEST_F(WebViewTest, ConfigurationScriptsComeFirstAndTheDefaultControllerHasNone)
{
    // The default configuration's controller holds no user scripts.
    EXPECT_TRUE(view->configuration().userContentController->userScripts().empty());
    wk::WebViewConfiguration configuration;
    configuration.userContentController = wk::UserContentController::make();
    configuration.userContentController->addUserScript({ "var a = 1;", wk::UserScript::InjectionTime::AtDocumentEnd, true });
    auto other = wk::WebView::make({}, configuration);
    auto& scripts = static_cast<ScriptedWebEngine*>(other->engine())->userScripts();
    ASSERT_FALSE(scripts.empty());
    // The script given in the configuration is the engine's first user script.
    EXPECT_EQ(scripts[0].source, "var a = 1;");
}

TEST_F(WebViewTest, BackForwardGesturesAreStoredAndApplied)
{
    view->setAllowsBackForwardNavigationGestures(true);
    EXPECT_TRUE(view->allowsBackForwardNavigationGestures());
    // The flag is both kept by the view and passed on to its engine.
    EXPECT_TRUE(engine->allowsBackForwardNavigationGestures());
}

TEST(LegacyWebViewTest, EvaluatesSynchronouslyWithTheRegisteredUserAgent)
{
    testbackend::installDefaults();
    base::UserDefaults::standardUserDefaults().registerDefaults({ { "UserAgent", "Legacy/1" } });
    auto legacy = wk::LegacyWebView::make({});
    // The legacy view's user agent comes from the "UserAgent" default registered above. A script
    // the engine does not know evaluates to "".
    EXPECT_EQ(legacy->stringByEvaluatingJavaScriptFromString("navigator.userAgent"), "Legacy/1");
    EXPECT_EQ(legacy->stringByEvaluatingJavaScriptFromString("unknown()"), "");
    // Registering null for the key at the end keeps "Legacy/1" from carrying into other tests.
    base::UserDefaults::standardUserDefaults().registerDefaults({ { "UserAgent", nullptr } });
}

} // namespace
