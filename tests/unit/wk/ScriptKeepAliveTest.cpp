// The script-evaluation keep-alive: every evaluation of every web view passes the wrapper, which
// holds the view until the completion ran and hands result and error on unchanged.
#include "testing/ScriptedWebEngine.h"
#include "common/CaseName.h"
#include "testing/TestBackend.h"
#include "web/WKWebView+AOP.h"
#include "wk/LegacyWebView.h"

#include <gtest/gtest.h>

namespace {

class ScriptKeepAlive : public testing::Test {
protected:
    // Each test gets fresh test defaults; the loop is kept so pending completions can be run on
    // demand.
    void SetUp() override { loop = testbackend::installDefaults(); }
    std::shared_ptr<testbackend::ManualRunLoop> loop;
};

TEST_F(ScriptKeepAlive, WrapperIsInstalledBeforeMain)
{
    // The wrapper is loaded and installed as the evaluation hook before any test body runs, so
    // every evaluateJavaScript call goes through it.
    EXPECT_TRUE(WKWebView_AOP::isLoaded());
    EXPECT_EQ(wk::WebView::evaluationHook(), &WKWebView_AOP::evaluateJavaScript);
}

TEST_F(ScriptKeepAlive, WithoutCompletionTheScriptRunsAndTheViewIsReleasedAfterwards)
{
    auto view = wk::WebView::make({});
    auto* engine = static_cast<testbackend::ScriptedWebEngine*>(view->engine());
    // A held script stays pending until completePendingEvaluation, so the view's lifetime can be
    // observed mid-evaluation.
    engine->holdScript("work()");
    std::weak_ptr<wk::WebView> weak = view;
    view->evaluateJavaScript("work()");
    view.reset();
    // With the test's own reference gone, the pending evaluation alone keeps the view alive.
    ASSERT_FALSE(weak.expired());
    ASSERT_EQ(engine->evaluatedScripts(), std::vector<std::string> { "work()" });
    // Even with no caller completion, finishing the evaluation ends the hold and releases the
    // view.
    EXPECT_TRUE(engine->completePendingEvaluation(base::Json(1)));
    EXPECT_TRUE(weak.expired());
}

TEST_F(ScriptKeepAlive, LastOwnerLeavingMidEvaluationStillGetsTheResult)
{
    // The legacy view inherits the evaluation without redefining it: it is wrapped as well.
    std::shared_ptr<wk::WebView> views[] = { wk::WebView::make({}), wk::LegacyWebView::make({}) };
    // Both view kinds must behave the same, since the legacy view reaches the same wrapped
    // evaluation.
    for (auto& view : views) {
        auto* engine = static_cast<testbackend::ScriptedWebEngine*>(view->engine());
        engine->holdScript("document.title");
        std::weak_ptr<wk::WebView> weak = view;
        std::optional<base::Json> received;
        bool aliveInCompletion = false;
        view->evaluateJavaScript("document.title", [&](const std::optional<base::Json>& result, const std::optional<wk::Error>&) {
            received = result;
            // Records liveness inside the completion: the view must still exist while it runs and
            // be released only afterwards.
            aliveInCompletion = !weak.expired();
        });
        view.reset();
        EXPECT_FALSE(weak.expired());
        engine->completePendingEvaluation(base::Json("page"));
        EXPECT_TRUE(aliveInCompletion);
        EXPECT_EQ(received, base::Json("page"));
        EXPECT_TRUE(weak.expired());
    }
}

TEST_F(ScriptKeepAlive, DroppedEvaluationReleasesTheView)
{
    auto view = wk::WebView::make({});
    auto* engine = static_cast<testbackend::ScriptedWebEngine*>(view->engine());
    engine->holdScript("x");
    std::weak_ptr<wk::WebView> weak = view;
    bool called = false;
    view->evaluateJavaScript("x", [&](auto&, auto&) { called = true; });
    view.reset();
    // Dropping the pending evaluation without completing it must still release the view and must
    // never call the completion.
    engine->dropPendingEvaluations();
    EXPECT_TRUE(weak.expired());
    EXPECT_FALSE(called);
}

struct AnswerCase {
    const char* name;
    std::optional<base::Json> result;
    std::optional<wk::Error> error;
};

class ScriptAnswers : public testing::TestWithParam<AnswerCase> {
protected:
    void SetUp() override { loop = testbackend::installDefaults(); }
    std::shared_ptr<testbackend::ManualRunLoop> loop;
};

TEST_P(ScriptAnswers, ReachTheCallerUnchanged)
{
    auto view = wk::WebView::make({});
    auto* engine = static_cast<testbackend::ScriptedWebEngine*>(view->engine());
    engine->setScriptResult("probe()", GetParam().result, GetParam().error);
    int calls = 0;
    // Starts from a sentinel, so the Absent case proves the completion wrote an empty result
    // instead of leaving the start value.
    std::optional<base::Json> result = base::Json("sentinel");
    std::optional<wk::Error> error;
    view->evaluateJavaScript("probe()", [&](const std::optional<base::Json>& r, const std::optional<wk::Error>& e) {
        ++calls;
        result = r;
        error = e;
    });
    // The completion is not called synchronously even when the result was set in advance; one
    // runPending delivers it exactly once.
    EXPECT_EQ(calls, 0) << "completions run later on the main loop";
    loop->runPending();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(result, GetParam().result);
    ASSERT_EQ(error.has_value(), GetParam().error.has_value());
    if (error) {
        EXPECT_EQ(error->code, GetParam().error->code);
        EXPECT_EQ(error->domain, GetParam().error->domain);
        EXPECT_EQ(error->description, GetParam().error->description);
    }
}

// Covers a string, an object, no result at all, and an error with no result.
INSTANTIATE_TEST_SUITE_P(Cases, ScriptAnswers, testing::Values(AnswerCase { "Text", base::Json("https://127.0.0.1/a.png"), std::nullopt }, AnswerCase { "Object", base::Json::parse(R"({"a":[1,2]})"), std::nullopt }, AnswerCase { "Absent", std::nullopt, std::nullopt }, AnswerCase { "Error", std::nullopt, wk::Error { 4, "WKErrorDomain", "A JavaScript exception occurred" } }), testsupport::CaseName());

} // namespace
