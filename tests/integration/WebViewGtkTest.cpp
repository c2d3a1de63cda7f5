// The web view on WebKitGTK, in process, against a local HTTP server: what only the real engine
// shows (requests on the wire, injected scripts, script dialogs, script results).
#include "base/RunLoop.h"
#include "common/CaseName.h"
#include "gtk/WebKitEngine.h"
#include "support/GtkTestLoop.h"
#include "support/LocalHttpServer.h"
#include "wk/LegacyWebView.h"
#include "wk/WebView.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

using testsupport::HttpResponse;
using testsupport::LocalHttpServer;

using testsupport::runUntil;

// Records what the web view tells it; cancels addresses that contain `blocked`, answers panels
// on a later turn of the main loop (as a panel on screen would).
struct Delegate : wk::NavigationDelegate, wk::UIDelegate {
    std::vector<std::string> events;
    std::vector<wk::NavigationAction> actions;
    std::string blocked = "/blocked";
    bool confirmAnswer { true };
    std::optional<std::string> promptAnswer;
    bool answerPrompt { true };
    std::vector<std::string> panels;
    int creations { 0 };
    bool loadNewWindowsHere { false };
    std::vector<wk::NavigationAction> creationActions;

    void decidePolicyForNavigationAction(wk::WebView&, const wk::NavigationAction& action, wk::DecisionHandler handler) override
    {
        actions.push_back(action);
        handler(action.request.url.find(blocked) != std::string::npos ? wk::NavigationActionPolicy::Cancel : wk::NavigationActionPolicy::Allow);
    }
    void didStartProvisionalNavigation(wk::WebView&, const wk::Navigation&) override { events.push_back("start"); }
    void didReceiveServerRedirectForProvisionalNavigation(wk::WebView&, const wk::Navigation&) override { events.push_back("redirect"); }
    void didCommitNavigation(wk::WebView&, const wk::Navigation&) override { events.push_back("commit"); }
    void didFinishNavigation(wk::WebView&, const wk::Navigation&) override { events.push_back("finish"); }
    void didFailProvisionalNavigation(wk::WebView&, const wk::Navigation&, const wk::Error&) override { events.push_back("failProvisional"); }
    void didFailNavigation(wk::WebView&, const wk::Navigation&, const wk::Error&) override { events.push_back("fail"); }
    void webViewWebContentProcessDidTerminate(wk::WebView&) override { events.push_back("ended"); }

    std::shared_ptr<wk::WebView> createWebViewWithConfiguration(wk::WebView& view, const wk::WebViewConfiguration&, const wk::NavigationAction& action, const wk::WindowFeatures&) override
    {
        ++creations;
        creationActions.push_back(action);
        if (loadNewWindowsHere && !action.targetFrame)
            view.loadRequest(action.request);
        return nullptr;
    }
    void runJavaScriptAlertPanelWithMessage(wk::WebView&, const std::string& message, const wk::FrameInfo&, wk::AlertCompletion completion) override
    {
        panels.push_back("alert:" + message);
        base::MainQueue::async([completion] { completion(); });
    }
    void runJavaScriptConfirmPanelWithMessage(wk::WebView&, const std::string& message, const wk::FrameInfo&, wk::ConfirmCompletion completion) override
    {
        panels.push_back("confirm:" + message);
        base::MainQueue::async([completion, answer = confirmAnswer] { completion(answer); });
    }
    void runJavaScriptTextInputPanelWithPrompt(wk::WebView&, const std::string& prompt, const std::string& defaultText, const wk::FrameInfo&, wk::PromptCompletion completion) override
    {
        panels.push_back("prompt:" + prompt + "|" + defaultText);
        if (answerPrompt)
            base::MainQueue::async([completion, answer = promptAnswer] { completion(answer); });
    }

    size_t count(const std::string& event) const { return static_cast<size_t>(std::count(events.begin(), events.end(), event)); }
};

class WebViewGtk : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(testsupport::installGtkBackend()) << "no display";
    }

    void SetUp() override
    {
        delegate = std::make_shared<Delegate>();
    }

    void TearDown() override
    {
        if (m_window)
            gtk_widget_destroy(m_window);
    }

    // Shows the view's widget in a window of its own, so the page has a viewport to scroll.
    void showInWindow(wk::WebView& view)
    {
        m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(m_window), 400, 300);
        view.engine();
        gtk_container_add(GTK_CONTAINER(m_window), gtkbackend::WebKitEngine::forView(view)->widget());
        gtk_widget_show_all(m_window);
    }

    std::shared_ptr<wk::WebView> makeView(wk::WebViewConfiguration configuration = {})
    {
        auto view = wk::WebView::make({ 0, 0, 400, 300 }, std::move(configuration));
        view->setNavigationDelegate(delegate);
        view->setUIDelegate(delegate);
        return view;
    }

    // Loads a page 3000 pixels tall in a view shown in a window, and waits until the view's
    // scroll view has heard the page's height.
    std::shared_ptr<wk::WebView> showTallPage()
    {
        server.setResponse("/tall", HttpResponse("<html><body style='margin:0'><div style='height:3000px'>tall</div></body></html>"));
        auto view = makeView();
        showInWindow(*view);
        if (!loadAndWait(*view, server.url("/tall")))
            return nullptr;
        const auto scroll = view->scrollView();
        return runUntil([&] { return scroll->contentSize().height >= 3000; }) ? view : nullptr;
    }

    // Loads the address and waits until the navigation finished (or failed).
    bool loadAndWait(wk::WebView& view, const std::string& url)
    {
        size_t ends = delegate->count("finish") + delegate->count("failProvisional") + delegate->count("fail");
        view.loadRequest(wk::URLRequest::withURL(url));
        return runUntil([&] { return delegate->count("finish") + delegate->count("failProvisional") + delegate->count("fail") > ends; });
    }

    struct Evaluation {
        bool done { false };
        std::optional<base::Json> result;
        std::optional<wk::Error> error;
    };
    Evaluation evaluate(wk::WebView& view, const std::string& script)
    {
        auto evaluation = std::make_shared<Evaluation>();
        view.evaluateJavaScript(script, [evaluation](const std::optional<base::Json>& result, const std::optional<wk::Error>& error) {
            evaluation->done = true;
            evaluation->result = result;
            evaluation->error = error;
        });
        runUntil([&] { return evaluation->done; });
        return *evaluation;
    }

    bool received(std::string_view path) const { return !server.requestsFor(path).empty(); }

    LocalHttpServer server;
    std::shared_ptr<Delegate> delegate;
    GtkWidget* m_window { nullptr };
};

TEST_F(WebViewGtk, CustomUserAgentReachesTheServer)
{
    server.setResponse("/ua", HttpResponse("<html><body>ua</body></html>"));
    auto view = makeView();
    view->setCustomUserAgent("Mozilla/5.0 SiteshellTest/1.0");
    ASSERT_TRUE(loadAndWait(*view, server.url("/ua")));
    auto requests = server.requestsFor("/ua");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("User-Agent"), "Mozilla/5.0 SiteshellTest/1.0");
    EXPECT_EQ(delegate->events, (std::vector<std::string> { "start", "commit", "finish" }));
    EXPECT_EQ(view->URL(), server.url("/ua"));
}

TEST_F(WebViewGtk, CancelledNavigationMakesNoRequest)
{
    server.setResponse("/start", HttpResponse("<html><body><a id='go' href='/blocked/page'>go</a></body></html>"));
    server.setResponse("/blocked/page", HttpResponse("<html><body>must not load</body></html>"));
    server.setResponse("/after", HttpResponse("<html><body>after</body></html>"));
    auto view = makeView();
    ASSERT_TRUE(loadAndWait(*view, server.url("/start")));
    // A navigation the page starts, then one the app starts: both are cancelled.
    evaluate(*view, "document.getElementById('go').click(); true");
    ASSERT_TRUE(runUntil([&] { return delegate->actions.size() >= 2; }));
    view->loadRequest(wk::URLRequest::withURL(server.url("/blocked/direct")));
    ASSERT_TRUE(loadAndWait(*view, server.url("/after")));
    EXPECT_FALSE(received("/blocked/page"));
    EXPECT_FALSE(received("/blocked/direct"));
    EXPECT_EQ(view->URL(), server.url("/after"));
    // Cancelled navigations never start: only the two loads that happened are reported.
    EXPECT_EQ(delegate->events, (std::vector<std::string> { "start", "commit", "finish", "start", "commit", "finish" }));
    ASSERT_GE(delegate->actions.size(), 4u);
    auto& click = delegate->actions[1];
    EXPECT_EQ(click.request.url, server.url("/blocked/page"));
    EXPECT_EQ(click.navigationType, wk::NavigationType::LinkActivated);
    ASSERT_TRUE(click.targetFrame.has_value());
    EXPECT_TRUE(click.targetFrame->isMainFrame);
    EXPECT_TRUE(view->canGoBack());
}

TEST_F(WebViewGtk, UserScriptsRunAtTheirTimeInTheirFrames)
{
    server.setResponse("/framed", HttpResponse("<html><body style='height:3000px'><iframe src='/inner'></iframe></body></html>"));
    server.setResponse("/inner", HttpResponse("<html><body>inner</body></html>"));
    wk::WebViewConfiguration configuration;
    configuration.userContentController->addUserScript({ "window.__mainOnly = document.readyState;", wk::UserScript::InjectionTime::AtDocumentEnd, true });
    configuration.userContentController->addUserScript({ "window.__all = true;", wk::UserScript::InjectionTime::AtDocumentEnd, false });
    configuration.userContentController->addUserScript({ "window.__bodyAtStart = String(document.body);", wk::UserScript::InjectionTime::AtDocumentStart, true });
    auto view = makeView(configuration);
    ASSERT_TRUE(loadAndWait(*view, server.url("/framed")));
    auto seen = evaluate(*view, "[window.__mainOnly, String(frames[0].__mainOnly), frames[0].__all === true, window.__bodyAtStart]");
    ASSERT_FALSE(seen.error) << seen.error->description;
    EXPECT_EQ(seen.result, base::Json::parse(R"(["interactive", "undefined", true, "null"])"));
}

TEST_F(WebViewGtk, ScrollViewFollowsThePage)
{
    auto view = showTallPage();
    ASSERT_TRUE(view) << "the page's height never reached the scroll view";
    auto scroll = view->scrollView();
    evaluate(*view, "window.scrollTo(0, 500); true");
    EXPECT_TRUE(runUntil([&] { return scroll->contentOffset().y == 500; })) << scroll->contentOffset().y;
    scroll->setContentOffset({ 0, 120 });
    EXPECT_TRUE(runUntil([&] { return evaluate(*view, "window.scrollY").result == base::Json(120); }));
}

// The engine makes the values of messages and script results in a context of its own and lets it
// go a while after its last use, making a new one for the next value: the app holds the newest,
// so letting go frees nothing at rest, and lets an older one go once a newer one comes.
TEST_F(WebViewGtk, TheNewestContextOfValuesIsHeldAndAnOlderOneLetGo)
{
    auto view = showTallPage();
    ASSERT_TRUE(view) << "the page's height never reached the scroll view";
    auto scroll = view->scrollView();
    JSCContext* engines = gtkbackend::WebKitEngine::heldValueContext();
    ASSERT_NE(engines, nullptr);

    // A value of a context made since (as the engine makes one after letting its own go).
    {
        auto later = gtkbackend::adoptGRef(jsc_context_new());
        auto value = gtkbackend::adoptGRef(jsc_value_new_number(later.get(), 1));
        gtkbackend::WebKitEngine::holdValueContext(value.get());
    }
    JSCContext* later = gtkbackend::WebKitEngine::heldValueContext();
    ASSERT_NE(later, engines);
    g_object_add_weak_pointer(G_OBJECT(later), reinterpret_cast<gpointer*>(&later));

    // The page's next message still comes, in the engine's context, which takes the held one's place.
    evaluate(*view, "window.scrollTo(0, 500); true");
    EXPECT_TRUE(runUntil([&] { return scroll->contentOffset().y == 500; })) << scroll->contentOffset().y;
    EXPECT_NE(gtkbackend::WebKitEngine::heldValueContext(), nullptr);
    EXPECT_EQ(later, nullptr) << "the older context is still alive";
    if (later)
        g_object_remove_weak_pointer(G_OBJECT(later), reinterpret_cast<gpointer*>(&later));
}

struct PanelCase {
    const char* name;
    bool confirmAnswer;
    std::optional<std::string> promptAnswer;
    bool answerPrompt; // false: the completion is dropped unanswered
    const char* pageSees;
};

class WebViewPanels : public WebViewGtk, public testing::WithParamInterface<PanelCase> { };

TEST_P(WebViewPanels, ReachTheUIDelegateAndThePageSeesTheAnswers)
{
    server.setResponse("/panels", HttpResponse("<html><body>panels</body></html>"));
    delegate->confirmAnswer = GetParam().confirmAnswer;
    delegate->promptAnswer = GetParam().promptAnswer;
    delegate->answerPrompt = GetParam().answerPrompt;
    auto view = makeView();
    ASSERT_TRUE(loadAndWait(*view, server.url("/panels")));
    auto seen = evaluate(*view, "alert('hello'); [confirm('sure?'), prompt('name?', 'anon')]");
    ASSERT_TRUE(seen.done);
    ASSERT_FALSE(seen.error) << seen.error->description;
    EXPECT_EQ(seen.result, base::Json::parse(GetParam().pageSees));
    EXPECT_EQ(delegate->panels, (std::vector<std::string> { "alert:hello", "confirm:sure?", "prompt:name?|anon" }));
}

INSTANTIATE_TEST_SUITE_P(Answers, WebViewPanels, testing::Values(PanelCase { "ConfirmedAndTyped", true, "typed", true, R"([true, "typed"])" }, PanelCase { "RefusedAndEmpty", false, "", true, R"([false, ""])" }, PanelCase { "PromptDropped", true, std::nullopt, false, R"([true, null])" }), testsupport::CaseName());

TEST_F(WebViewGtk, PanelsWithoutUIDelegateAnswerAtOnce)
{
    server.setResponse("/panels", HttpResponse("<html><body>panels</body></html>"));
    auto view = makeView();
    view->setUIDelegate({});
    ASSERT_TRUE(loadAndWait(*view, server.url("/panels")));
    auto seen = evaluate(*view, "alert('x'); [confirm('y'), prompt('z', 'd')]");
    EXPECT_EQ(seen.result, base::Json::parse("[false, null]"));
}

struct ScriptCase {
    const char* name;
    const char* script;
    std::optional<base::Json> result;
    bool fails;
};

class WebViewScripts : public WebViewGtk, public testing::WithParamInterface<ScriptCase> { };

TEST_P(WebViewScripts, EvaluationReturnsTheValue)
{
    server.setResponse("/titled", HttpResponse("<html><head><title>Titled</title></head><body></body></html>"));
    auto view = makeView();
    ASSERT_TRUE(loadAndWait(*view, server.url("/titled")));
    auto seen = evaluate(*view, GetParam().script);
    ASSERT_TRUE(seen.done);
    EXPECT_EQ(seen.result, GetParam().result);
    EXPECT_EQ(seen.error.has_value(), GetParam().fails);
}

INSTANTIATE_TEST_SUITE_P(Values, WebViewScripts, testing::Values(ScriptCase { "Number", "1 + 2", base::Json(3), false }, ScriptCase { "Title", "document.title", base::Json("Titled"), false }, ScriptCase { "Object", "({ a: [1, 'b'] })", base::Json::parse(R"({"a":[1,"b"]})"), false }, ScriptCase { "Undefined", "undefined", std::nullopt, false }, ScriptCase { "Null", "null", std::nullopt, false }, ScriptCase { "Throws", "throw new Error('boom')", std::nullopt, true }), testsupport::CaseName());

TEST_F(WebViewGtk, ReportsProgressAndTitleAndAFailedLoadKeepsThePage)
{
    server.setResponse("/titled", HttpResponse("<html><head><title>Titled</title></head><body></body></html>"));
    auto view = makeView();
    std::vector<double> progress;
    std::vector<std::string> titles;
    view->addObserver("estimatedProgress", [&](const std::string&, const base::Json& value) { progress.push_back(value.get<double>()); });
    view->addObserver("title", [&](const std::string&, const base::Json& value) { titles.push_back(value.get<std::string>()); });
    ASSERT_TRUE(loadAndWait(*view, server.url("/titled")));
    ASSERT_TRUE(runUntil([&] { return !titles.empty() && titles.back() == "Titled"; }));
    ASSERT_FALSE(progress.empty());
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);
    EXPECT_EQ(view->title(), "Titled");

    // A port nothing listens on: the navigation fails before it commits.
    int closedPort;
    {
        LocalHttpServer gone;
        closedPort = gone.port();
    }
    delegate->events.clear();
    ASSERT_TRUE(loadAndWait(*view, "http://127.0.0.1:" + std::to_string(closedPort) + "/"));
    EXPECT_EQ(delegate->events, (std::vector<std::string> { "start", "failProvisional" }));
    EXPECT_EQ(view->title(), "Titled") << "the engine's error page does not replace the page";
}

TEST_F(WebViewGtk, LoadReplacingAPendingOneFinishes)
{
    server.setResponse("/hang", HttpResponse().withoutAnswer());
    server.setResponse("/after", HttpResponse("<html><body>after</body></html>"));
    auto view = makeView();
    view->loadRequest(wk::URLRequest::withURL(server.url("/hang")));
    ASSERT_TRUE(runUntil([&] { return received("/hang"); }));
    ASSERT_TRUE(loadAndWait(*view, server.url("/after")));
    ASSERT_TRUE(runUntil([&] { return delegate->count("finish") == 1; })) << testing::PrintToString(delegate->events);
    EXPECT_EQ(delegate->events, (std::vector<std::string> { "start", "failProvisional", "start", "commit", "finish" }));
    EXPECT_EQ(view->URL(), server.url("/after"));
}

TEST_F(WebViewGtk, ServerRedirectIsReported)
{
    server.setResponse("/moved", HttpResponse("", 302).withHeader("Location", "/target"));
    server.setResponse("/target", HttpResponse("<html><body>target</body></html>"));
    auto view = makeView();
    ASSERT_TRUE(loadAndWait(*view, server.url("/moved")));
    EXPECT_EQ(delegate->events, (std::vector<std::string> { "start", "redirect", "commit", "finish" }));
    EXPECT_EQ(view->URL(), server.url("/target"));
}

struct NewWindowCase {
    const char* name;
    bool loadHere;
    const char* opener; // a script that asks for the new window
    bool policyAsked; // a link is a navigation first; window.open goes straight to the request
};

class WebViewNewWindows : public WebViewGtk, public testing::WithParamInterface<NewWindowCase> { };

TEST_P(WebViewNewWindows, AskTheDelegatesAndOpenNoWindow)
{
    server.setResponse("/opener", HttpResponse("<html><body><a id='blank' href='/popup' target='_blank'>new</a></body></html>"));
    server.setResponse("/popup", HttpResponse("<html><body>popup</body></html>"));
    auto view = makeView();
    // Pages may open windows from scripts here, so no click is needed.
    view->engine();
    webkit_settings_set_javascript_can_open_windows_automatically(
        webkit_web_view_get_settings(WEBKIT_WEB_VIEW(gtkbackend::WebKitEngine::forView(*view)->widget())), TRUE);
    delegate->loadNewWindowsHere = GetParam().loadHere;
    ASSERT_TRUE(loadAndWait(*view, server.url("/opener")));
    evaluate(*view, GetParam().opener);
    ASSERT_TRUE(runUntil([&] { return delegate->creations == 1; }));
    auto& request = delegate->creationActions.back();
    EXPECT_EQ(request.request.url, server.url("/popup"));
    EXPECT_FALSE(request.targetFrame.has_value());
    auto decided = std::find_if(delegate->actions.begin(), delegate->actions.end(), [&](const wk::NavigationAction& action) {
        return action.request.url == server.url("/popup") && !action.targetFrame;
    });
    EXPECT_EQ(decided != delegate->actions.end(), GetParam().policyAsked);
    if (GetParam().loadHere) {
        ASSERT_TRUE(runUntil([&] { return view->URL() == server.url("/popup") && delegate->count("finish") == 2; }));
        EXPECT_TRUE(view->canGoBack());
    }
    EXPECT_EQ(received("/popup"), GetParam().loadHere);
}

INSTANTIATE_TEST_SUITE_P(Cases, WebViewNewWindows, testing::Values(NewWindowCase { "ScriptDropped", false, "window.open('/popup'); true", false }, NewWindowCase { "ScriptLoadedInTheSameView", true, "window.open('/popup'); true", false }, NewWindowCase { "LinkDropped", false, "document.getElementById('blank').click(); true", true }, NewWindowCase { "LinkLoadedInTheSameView", true, "document.getElementById('blank').click(); true", true }), testsupport::CaseName());

TEST_F(WebViewGtk, RemovingWebsiteDataDropsCookies)
{
    server.setResponse("/set", HttpResponse("<html><body>set</body></html>").withHeader("Set-Cookie", "session=abc; Path=/"));
    server.setResponse("/check", HttpResponse("<html><body>check</body></html>"));
    auto view = makeView();
    ASSERT_TRUE(loadAndWait(*view, server.url("/set")));
    ASSERT_TRUE(loadAndWait(*view, server.url("/check")));
    ASSERT_EQ(server.requestsFor("/check").back().header("Cookie"), "session=abc");
    bool removed = false;
    wk::WebsiteDataStore::defaultDataStore().removeDataOfTypes(
        { wk::WebsiteDataType::DiskCache, wk::WebsiteDataType::MemoryCache, wk::WebsiteDataType::Cookies },
        std::chrono::system_clock::time_point {}, [&] { removed = true; });
    ASSERT_TRUE(runUntil([&] { return removed; }));
    ASSERT_TRUE(loadAndWait(*view, server.url("/check")));
    EXPECT_FALSE(server.requestsFor("/check").back().header("Cookie").has_value());
}

TEST_F(WebViewGtk, LegacyViewEvaluatesSynchronouslyInAnEmptyDocument)
{
    auto legacy = wk::LegacyWebView::make({});
    legacy->setCustomUserAgent("Mozilla/5.0 Legacy/2");
    EXPECT_EQ(legacy->stringByEvaluatingJavaScriptFromString("navigator.userAgent"), "Mozilla/5.0 Legacy/2");
    EXPECT_EQ(legacy->stringByEvaluatingJavaScriptFromString("undefined"), "");
}

} // namespace

// The launch composes the app's agent from the engine's settings instead of asking a page; the
// two must be the same text, or the site would see a different agent than before.
TEST_F(WebViewGtk, DefaultUserAgentIsTheOnePagesReport)
{
    server.setResponse("/agent.html", HttpResponse("<html><body>agent</body></html>"));
    auto view = makeView();
    ASSERT_TRUE(loadAndWait(*view, server.url("/agent.html")));
    auto evaluation = evaluate(*view, "navigator.userAgent");
    ASSERT_TRUE(evaluation.result && evaluation.result->is_string());
    EXPECT_EQ(evaluation.result->get<std::string>(), wk::WebViewEngineFactory::current().defaultUserAgent());
    auto requests = server.requestsFor("/agent.html");
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front().header("User-Agent").value_or(""), wk::WebViewEngineFactory::current().defaultUserAgent());
}

// The app's web views share one web process: each view still runs only its own scripts and
// sends its own agent, and two views loading at once both finish.
TEST_F(WebViewGtk, ViewsSharingTheWebProcessKeepTheirOwnScriptsAndAgents)
{
    server.setResponse("/one", HttpResponse("<html><body>one</body></html>"));
    server.setResponse("/two", HttpResponse("<html><body>two</body></html>"));
    wk::WebViewConfiguration first;
    first.userContentController->addUserScript({ "window.__mark = 'first';", wk::UserScript::InjectionTime::AtDocumentStart, true });
    wk::WebViewConfiguration second;
    second.userContentController->addUserScript({ "window.__mark = 'second';", wk::UserScript::InjectionTime::AtDocumentStart, true });
    auto one = makeView(first);
    auto two = makeView(second);
    auto plain = makeView();
    one->setCustomUserAgent("SiteshellFirst/1.0");
    two->setCustomUserAgent("SiteshellSecond/1.0");
    one->loadRequest(wk::URLRequest::withURL(server.url("/one")));
    two->loadRequest(wk::URLRequest::withURL(server.url("/two")));
    ASSERT_TRUE(loadAndWait(*plain, server.url("/one")));
    ASSERT_TRUE(runUntil([&] { return delegate->count("finish") == 3; }));
    auto mark = [&](wk::WebView& view) {
        auto seen = evaluate(view, "String(window.__mark)");
        return seen.result && seen.result->is_string() ? seen.result->get<std::string>() : std::string("(none)");
    };
    EXPECT_EQ(mark(*one), "first");
    EXPECT_EQ(mark(*two), "second");
    EXPECT_EQ(mark(*plain), "undefined");
    std::vector<std::string> agents;
    for (auto& request : server.requestsFor("/one"))
        agents.push_back(request.header("User-Agent").value_or(""));
    ASSERT_EQ(agents.size(), 2u);
    EXPECT_EQ(std::count(agents.begin(), agents.end(), "SiteshellFirst/1.0"), 1);
    EXPECT_EQ(std::count(agents.begin(), agents.end(), wk::WebViewEngineFactory::current().defaultUserAgent()), 1);
    auto secondRequests = server.requestsFor("/two");
    ASSERT_EQ(secondRequests.size(), 1u);
    EXPECT_EQ(secondRequests[0].header("User-Agent").value_or(""), "SiteshellSecond/1.0");
}

// Ends every web process of this test process, as a process lost under load would end.
static int endWebProcesses()
{
    int ended = 0;
    for (auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line) || line.find("(WebKitWebProces)") == std::string::npos)
            continue;
        std::istringstream rest(line.substr(line.rfind(')') + 2));
        char state;
        pid_t parent = 0;
        rest >> state >> parent;
        if (parent == ::getpid() && ::kill(std::stoi(entry.path().filename().string()), SIGKILL) == 0)
            ++ended;
    }
    return ended;
}

// A page's load whose web process ends before it commits is issued again, twice at most; a
// third loss ends it as failed. Without that the page stays blank for good.
TEST_F(WebViewGtk, LoadLosingItsWebProcessIsIssuedAgain)
{
    struct Case {
        int losses;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        { 1, { "start", "ended", "start", "commit", "finish" } },
        { 3, { "start", "ended", "start", "ended", "start", "ended", "failProvisional" } },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.losses);
        std::string path = "/lost" + std::to_string(c.losses);
        server.setResponse(path, HttpResponse().withoutAnswer());
        delegate = std::make_shared<Delegate>();
        auto view = makeView();
        view->loadRequest(wk::URLRequest::withURL(server.url(path)));
        for (int loss = 1; loss <= c.losses; ++loss) {
            ASSERT_TRUE(runUntil([&] { return server.requestsFor(path).size() == size_t(loss) && delegate->count("start") == size_t(loss); }))
                << testing::PrintToString(delegate->events);
            if (loss == c.losses && c.losses == 1)
                server.setResponse(path, HttpResponse("<html><body>back</body></html>"));
            ASSERT_GT(endWebProcesses(), 0);
            ASSERT_TRUE(runUntil([&] { return delegate->count("ended") == size_t(loss); }));
        }
        ASSERT_TRUE(runUntil([&] { return delegate->count("finish") + delegate->count("failProvisional") == 1; }))
            << testing::PrintToString(delegate->events);
        EXPECT_EQ(delegate->events, c.events);
        EXPECT_EQ(server.requestsFor(path).size(), size_t(std::min(c.losses + 1, 3)));
    }
}

// Chrome that repaints over a web view (a turning spinner, a progress bar) makes GTK draw the
// web view as well. A web view without a frame answers a draw by waiting for one from its web
// process, which paints nothing while the page is between documents and, before the page
// commits, waits for the app to accept the response: each such draw would hold the page for
// the engine's whole time-out. So no draw reaches the engine before the page has handed it a
// first frame: not during the first load, nor after its web process ended. The page's text,
// shown while its image is still on the way, is that first frame.
TEST_F(WebViewGtk, RepaintingChromeReachesNoWebViewBeforeItsFirstFrame)
{
    server.setResponse("/page", HttpResponse("<html><body><p>" + std::string(400, 'x') + "</p><img src='/late.png'></body></html>"));
    server.setResponse("/late.png", HttpResponse().withoutAnswer());
    auto view = makeView();
    showInWindow(*view);
    auto* engine = gtkbackend::WebKitEngine::forView(*view);
    // Draws that reach the engine go into the record of the load's events, once in a row.
    auto drawn = gtkbackend::connectSignal(engine->widget(), "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer data) -> gboolean {
        auto& events = static_cast<Delegate*>(data)->events;
        if (events.empty() || events.back() != "draw")
            events.push_back("draw");
        return FALSE;
    }),
        delegate.get());
    // The chrome over the page repaints at every frame.
    auto repaintWindow = +[](gpointer window) -> gboolean {
        gtk_widget_queue_draw(GTK_WIDGET(window));
        return G_SOURCE_CONTINUE;
    };
    guint repaint = g_timeout_add(16, repaintWindow, m_window);

    for (const char* round : { "first load", "after the web process ended" }) {
        SCOPED_TRACE(round);
        size_t ended = delegate->count("ended");
        view->loadRequest(wk::URLRequest::withURL(server.url("/page")));
        ASSERT_TRUE(runUntil([&] { return engine->hasFirstFrame(); })) << testing::PrintToString(delegate->events);
        ASSERT_TRUE(runUntil([&] { return delegate->count("draw") > 0 && delegate->events.back() == "draw"; }));
        EXPECT_EQ(delegate->count("finish"), 0u) << "the first frame came before the image";
        ASSERT_GT(endWebProcesses(), 0);
        ASSERT_TRUE(runUntil([&] { return delegate->count("ended") > ended; }));
        EXPECT_FALSE(engine->hasFirstFrame());
    }
    g_source_remove(repaint);

    // A draw reaches the engine only between a commit and the end of that page's web process.
    bool committed = false;
    for (auto& event : delegate->events) {
        if (event == "commit" || event == "ended")
            committed = event == "commit";
        EXPECT_TRUE(event != "draw" || committed) << testing::PrintToString(delegate->events);
    }
    EXPECT_EQ(delegate->count("commit"), 2u) << testing::PrintToString(delegate->events);
}

namespace {

// When the web process the views share is ended.
enum class End {
    BeforeStart, // every view's load issued, none started
    AfterStart, // every view's load started (its request is at the server), none committed
    AfterReissue, // a view's load issued again has not started (its new process may still be starting)
};

struct SharedLossCase {
    const char* name;
    int views;
    bool firstCommitted; // the first view's page has committed (it waits for an image)
    std::vector<End> ends;
    bool reloadWhenEnded; // the delegate reloads a view whose web process ended, as the app's page does
    const char* outcome; // what every other view's load ends with
};

struct ReloadingDelegate : Delegate {
    bool reloadWhenEnded { false };
    void webViewWebContentProcessDidTerminate(wk::WebView& view) override
    {
        Delegate::webViewWebContentProcessDidTerminate(view);
        if (reloadWhenEnded)
            view.reload();
    }
};

class WebViewSharedProcessLoss : public WebViewGtk, public testing::WithParamInterface<SharedLossCase> { };

} // namespace

// Views sharing one web process lose it during their first loads: every view's load still ends,
// with its page shown or, once lost three times, as failed; none stays blank and loading nothing.
TEST_P(WebViewSharedProcessLoss, EveryViewsLoadEnds)
{
    auto& c = GetParam();
    std::vector<std::shared_ptr<ReloadingDelegate>> delegates;
    std::vector<std::shared_ptr<wk::WebView>> views;
    std::vector<WebKitWebView*> widgets;
    auto path = [](int i) { return "/page" + std::to_string(i); };
    for (int i = 0; i < c.views; ++i) {
        delegates.push_back(std::make_shared<ReloadingDelegate>());
        delegates.back()->reloadWhenEnded = c.reloadWhenEnded;
        views.push_back(wk::WebView::make({ 0, 0, 400, 300 }, {}));
        views.back()->setNavigationDelegate(delegates.back());
        views.back()->engine();
        widgets.push_back(WEBKIT_WEB_VIEW(gtkbackend::WebKitEngine::forView(*views.back())->widget()));
        server.setResponse(path(i), HttpResponse().withoutAnswer());
    }
    server.setResponse("/late.png", HttpResponse().withoutAnswer());
    // The shared web process is up: one killed while it starts takes this process with it.
    ASSERT_TRUE(evaluate(*views[0], "1").done);
    const int first = c.firstCommitted ? 1 : 0;
    if (c.firstCommitted) {
        server.setResponse(path(0), HttpResponse("<html><body>page 0<img src='/late.png'></body></html>"));
        views[0]->loadRequest(wk::URLRequest::withURL(server.url(path(0))));
        ASSERT_TRUE(runUntil([&] { return delegates[0]->count("commit") == 1; }));
    }
    for (int i = first; i < c.views; ++i)
        views[i]->loadRequest(wk::URLRequest::withURL(server.url(path(i))));
    auto events = [&] {
        std::string all;
        for (auto& recorder : delegates)
            all += testing::PrintToString(recorder->events) + " ";
        return all;
    };
    // Loads issued from now on are answered.
    auto answer = [&] {
        server.setResponse("/late.png", HttpResponse("", 404));
        for (int i = 0; i < c.views; ++i)
            server.setResponse(path(i), HttpResponse("<html><body>page " + std::to_string(i) + "</body></html>"));
    };
    for (auto end : c.ends) {
        if (end == End::AfterReissue) {
            // The engine ends the process itself, so one still starting is ended soundly too.
            std::vector<size_t> starts;
            for (auto& recorder : delegates)
                starts.push_back(recorder->count("start"));
            int reissued = -1;
            ASSERT_TRUE(runUntil([&] {
                for (int i = first; i < c.views; ++i) {
                    if (delegates[i]->count("ended") > 0 && webkit_web_view_is_loading(widgets[i]) && delegates[i]->count("start") == starts[i])
                        reissued = i;
                }
                return reissued >= 0;
            })) << events();
            webkit_web_view_terminate_web_process(widgets[reissued]);
            continue;
        }
        if (end == End::AfterStart) {
            ASSERT_TRUE(runUntil([&] {
                for (int i = first; i < c.views; ++i) {
                    if (server.requestsFor(path(i)).empty())
                        return false;
                }
                return true;
            })) << events();
        }
        answer();
        ASSERT_GT(endWebProcesses(), 0);
    }
    // A committed page whose process ended is gone: the delegate heard of it, and reloads it or not.
    auto ended = [&](int i) {
        auto& recorder = *delegates[i];
        if (webkit_web_view_is_loading(widgets[i]))
            return false;
        if (i < first && !c.reloadWhenEnded)
            return recorder.count("ended") > 0;
        return recorder.count(i < first ? "finish" : c.outcome) > 0;
    };
    EXPECT_TRUE(runUntil([&] {
        for (int i = 0; i < c.views; ++i) {
            if (!ended(i))
                return false;
        }
        return true;
    })) << events();
    for (int i = 0; i < c.views; ++i) {
        auto& recorder = *delegates[i];
        EXPECT_EQ(recorder.count("finish") + recorder.count("failProvisional") + recorder.count("fail"), size_t(i < first && !c.reloadWhenEnded ? 0 : 1)) << i << " " << events();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, WebViewSharedProcessLoss,
    testing::Values(
        SharedLossCase { "TwoStarted", 2, false, { End::AfterStart }, false, "finish" },
        SharedLossCase { "ThreeIssuedNoneStarted", 3, false, { End::BeforeStart }, false, "finish" },
        SharedLossCase { "ThreeStartedThenTheirNewProcessAsTheyAreIssuedAgain", 3, false, { End::AfterStart, End::AfterReissue }, false, "finish" },
        SharedLossCase { "ThreeLostThreeTimes", 3, false, { End::AfterStart, End::AfterReissue, End::AfterReissue }, false, "failProvisional" },
        SharedLossCase { "OneCommittedTwoStarted", 3, true, { End::AfterStart }, false, "finish" },
        SharedLossCase { "ReloadedTwoStarted", 2, false, { End::AfterStart }, true, "finish" },
        SharedLossCase { "ReloadedThreeIssuedNoneStarted", 3, false, { End::BeforeStart }, true, "finish" },
        SharedLossCase { "ReloadedOneCommittedTwoStarted", 3, true, { End::AfterStart }, true, "finish" },
        SharedLossCase { "ReloadedTwoStartedThenTheirNewProcess", 2, false, { End::AfterStart, End::AfterReissue }, true, "finish" },
        SharedLossCase { "ReloadedThreeLostThreeTimes", 3, false, { End::AfterStart, End::AfterReissue, End::AfterReissue }, true, "failProvisional" }),
    testsupport::CaseName());
