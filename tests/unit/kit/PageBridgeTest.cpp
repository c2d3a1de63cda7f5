// The page bridge: messages from a kit web view's page reach registered targets by name, and
// answers come back to the page as one window.Callback call each.
#include "common/CapturedLog.h"
#include "testing/ScriptedWebEngine.h"
#include "testing/TestBackend.h"
#include "ui/Runtime.h"
#include "web/kit/InterceptURLHandler.h"
#include "web/kit/WKCallNativeMethodMessageHandler.h"
#include "web/kit/WKMessageHandlerDispatch.h"
#include "web/kit/ZBNWKWebViewPool.h"

#include <gtest/gtest.h>

namespace {

using testbackend::ScriptedWebEngine;

// The test's bridge target: "Echo" with actions that answer at once, later, with data that
// cannot be written as JSON, or with a BOOL.
struct EchoService final : WKMessageHandlerTarget {
    // Every call of func_ping: appends the whole message body here. The fixture clears it before
    // each test, and tests count its entries to see how many messages reached the target.
    static inline std::vector<base::Json> received;
    // func_later: keeps its success callback here, so a test can answer after handling ends: from
    // another thread, or after the view changed pages. The fixture resets it to null.
    static inline std::function<void(const base::Json&)> later;
    // Counts constructions over the whole process. Tests compare it before and after a step, never
    // against zero.
    static inline int made = 0;

    EchoService() { ++made; }
    // The page names actions without the "func_" prefix and colon: a posted "ping" reaches
    // func_ping:. The BadActionName and EmptyActionName cases show that "ping:" or "" finds
    // nothing.
    std::map<std::string, Action> actions() override
    {
        return {
            { "func_ping:", [](WKMessageParams& params) -> WKActionResult {
                 received.push_back(params.fields);
                 // Answers at once with the "text" field echoed, or null when the body has none
                 // (ShapePagesAreWrittenFor). The script the page gets adds "result":"success" to
                 // this object.
                 params.success({ { "echo", params.fields.value("text", base::Json()) } });
                 // A true result is the BOOL answer that ActionGetsTheFieldsCallbacksAndOrigin
                 // expects to come back as the JSON number 1.
                 return true;
             } },
            { "func_later:", [](WKMessageParams& params) -> WKActionResult {
                 later = params.success;
                 // Returns no value and sends no answer now; the answer comes only when a test
                 // calls later.
                 return std::monostate {};
             } },
            { "func_bad:", [](WKMessageParams& params) -> WKActionResult {
                 // ResultCannotBeSerialised expects this failure to produce no window.Callback
                 // script at all. It also expects no received entry, since this action never
                 // records.
                 params.fail({ { "text", std::string("\xff\xfe") } });
                 return 2.5;
             } },
        };
    }
};

// Registration is process-wide, and every fixture and InterceptURL test calls this. The static
// initialiser makes the registration happen only on the first call.
void registerEcho()
{
    static bool registered = [] {
        // Pages and direct calls name the target "Echo", which reaches the class registered as
        // "Service_Echo".
        ui::Runtime::registerClass("Service_Echo", [] { return std::make_shared<EchoService>(); });
        return true;
    }();
    (void)registered;
}

// One row of PageBridgeMessages: a body posted to the bridge, and the calls and answer scripts it
// must produce.
struct MessageCase {
    const char* name;
    base::Json body;
    size_t received; // calls that reach the target
    std::vector<std::string> answers; // scripts evaluated in the page
    // False posts the message as if from a subframe, which must be neither dispatched nor
    // answered.
    bool fromMainFrame { true };
};

class PageBridgeFixture {
protected:
    // Each test gets a fresh run loop and emptied EchoService state, because those statics outlive
    // single tests. It also gets a view whose navigation to an allowed host has completed.
    PageBridgeFixture()
    {
        m_loop = testbackend::installDefaults();
        registerEcho();
        EchoService::received.clear();
        EchoService::later = nullptr;
        // Only pages on this host are heard. Tests complete a navigation to elsewhere.test to get
        // a page whose messages are refused.
        WKCallNativeMethodMessageHandler::allowedHosts() = { "example.test" };
        webView = ZBNWKWebView::make({ 0, 0, 320, 480 });
        webView->loadRequest(wk::URLRequest::withURL("https://example.test/page"));
        engine = ScriptedWebEngine::forView(*webView);
        // The address of the completed navigation is what the host check reads.
        // PageOfAnAddressNotAllowedIsNotHeard moves the view elsewhere the same way.
        engine->completeNavigation("https://example.test/page");
    }

    // Keeps only scripts that start with "window.Callback(". Other scripts the view evaluates then
    // cannot disturb comparisons. rfind at position 0 acts as a prefix test.
    std::vector<std::string> answers() const
    {
        std::vector<std::string> scripts;
        for (auto& script : engine->evaluatedScripts()) {
            if (script.rfind("window.Callback(", 0) == 0)
                scripts.push_back(script);
        }
        return scripts;
    }

    std::shared_ptr<testbackend::ManualRunLoop> m_loop;
    std::shared_ptr<ZBNWKWebView> webView;
    ScriptedWebEngine* engine { nullptr };
    // Captures log lines for the fixture's lifetime, so tests can count what the bridge logged.
    testsupport::CapturedLog logged;
};

class PageBridgeMessages : public PageBridgeFixture, public testing::TestWithParam<MessageCase> { };

TEST_P(PageBridgeMessages, ReachRegisteredTargetsAndAnswerOnce)
{
    engine->postScriptMessage("WKNativeMethodMessage", GetParam().body, GetParam().fromMainFrame);
    // Answers reach the page through the run loop, so scripts are compared only after pending work
    // has run.
    m_loop->runPending();
    EXPECT_EQ(EchoService::received.size(), GetParam().received);
    EXPECT_EQ(answers(), GetParam().answers);
}

// The identifier is JSON, so cases can pass a string, number, null or array. The extra "text"
// field is what func_ping: echoes.
base::Json message(base::Json identifier, std::string target, std::string action)
{
    return { { "identifier", identifier }, { "targetName", target }, { "actionName", action }, { "text", "hi" } };
}

// A number 7 comes back as the string "7", and a null or missing identifier as "". An array comes
// back as its JSON text [1,"a"]. An identifier with quotes appears escaped inside the script's
// string literal. Refused cases expect neither a call nor an answer.
INSTANTIATE_TEST_SUITE_P(Messages, PageBridgeMessages, testing::Values(MessageCase { "RegisteredTarget", message("7", "Echo", "ping"), 1, { R"(window.Callback("7", "success", "{\"echo\":\"hi\",\"result\":\"success\"}"))" } }, MessageCase { "NumberIdentifier", message(7, "Echo", "ping"), 1, { R"(window.Callback("7", "success", "{\"echo\":\"hi\",\"result\":\"success\"}"))" } }, MessageCase { "IdentifierHoldingQuotes", message("a'); alert(1); ('\"", "Echo", "ping"), 1, { R"(window.Callback("a'); alert(1); ('\"", "success", "{\"echo\":\"hi\",\"result\":\"success\"}"))" } }, MessageCase { "UnknownTarget", message("1", "Nobody", "ping"), 0, {} }, MessageCase { "UnknownAction", message("1", "Echo", "nothing"), 0, {} }, MessageCase { "RuntimeClassThatIsNoTarget", message("1", "../Echo", "ping"), 0, {} }, MessageCase { "BadActionName", message("1", "Echo", "ping:"), 0, {} }, MessageCase { "EmptyActionName", message("1", "Echo", ""), 0, {} }, MessageCase { "BodyIsNoObject", base::Json::array({ "Echo", "ping" }), 0, {} }, MessageCase { "BodyIsText", base::Json("Echo.ping"), 0, {} }, MessageCase { "ResultCannotBeSerialised", message("3", "Echo", "bad"), 0, {} }, MessageCase { "NotFromTheMainFrame", message("1", "Echo", "ping"), 0, {}, false }, MessageCase { "ShapePagesAreWrittenFor", { { "identifier", "7" }, { "targetName", "Echo" }, { "actionName", "ping" } }, 1, { R"(window.Callback("7", "success", "{\"echo\":null,\"result\":\"success\"}"))" } }, MessageCase { "NullIdentifier", message(nullptr, "Echo", "ping"), 1, { R"(window.Callback("", "success", "{\"echo\":\"hi\",\"result\":\"success\"}"))" } }, MessageCase { "NoIdentifier", { { "targetName", "Echo" }, { "actionName", "ping" }, { "text", "hi" } }, 1, { R"(window.Callback("", "success", "{\"echo\":\"hi\",\"result\":\"success\"}"))" } }, MessageCase { "ArrayIdentifier", message({ 1, "a" }, "Echo", "ping"), 1, { R"(window.Callback("[1,\"a\"]", "success", "{\"echo\":\"hi\",\"result\":\"success\"}"))" } }, MessageCase { "TargetNameIsNoText", { { "identifier", "1" }, { "targetName", 1 }, { "actionName", "ping" } }, 0, {} }, MessageCase { "ActionNameIsNoText", { { "identifier", "1" }, { "targetName", "Echo" }, { "actionName", nullptr } }, 0, {} }),
    [](const testing::TestParamInfo<MessageCase>& info) { return std::string(info.param.name); });

class PageBridge : public PageBridgeFixture, public testing::Test { };

TEST_F(PageBridge, PageOfAnAddressNotAllowedIsNotHeard)
{
    // Moves the committed page off the allowed host before the message is posted.
    engine->completeNavigation("https://elsewhere.test/page");
    engine->postScriptMessage("WKNativeMethodMessage", message("1", "Echo", "ping"));
    // The loop is not run here. func_ping: records synchronously when dispatched, so an empty list
    // means the target was never called.
    EXPECT_TRUE(EchoService::received.empty());
}

TEST_F(PageBridge, ActionGetsTheFieldsCallbacksAndOrigin)
{
    WKMessageParams params;
    params.fields = { { "identifier", "7" }, { "targetName", "Echo" }, { "actionName", "ping" } };
    params.success = [](const base::Json&) {};
    auto before = EchoService::made;
    // Calls the dispatcher directly, bypassing the page, with true as the last argument. The
    // params carry fields and a success callback that drops the answer.
    auto result = WKMessageHandlerDispatch::sharedInstance().performTarget("Echo", "ping", params, true);
    WKMessageHandlerDispatch::sharedInstance().performTarget("Echo", "ping", params, true);
    // Two calls add at most one instance. The count adds none if an earlier test already made and
    // cached the Echo target.
    EXPECT_LE(EchoService::made - before, 1); // the cached target is reused
    ASSERT_TRUE(std::holds_alternative<base::Json>(result));
    EXPECT_EQ(std::get<base::Json>(result), base::Json(1)); // a BOOL YES answers the number 1

    engine->postScriptMessage("WKNativeMethodMessage", message("7", "Echo", "ping"));
    // Two direct calls plus one posted message give three entries.
    ASSERT_EQ(EchoService::received.size(), 3u);
    // The target receives the whole body, including identifier, targetName and actionName, not
    // only the extra field.
    EXPECT_EQ(EchoService::received.back(), message("7", "Echo", "ping"));
}

TEST_F(PageBridge, LateAnswerAfterTheViewWasGivenBackIsDropped)
{
    engine->postScriptMessage("WKNativeMethodMessage", message("9", "Echo", "later"));
    ASSERT_TRUE(EchoService::later);
    // Gives the view back and takes it again for a new holder, whose page then completes before
    // the kept callback fires.
    webView->webViewEndReuse();
    webView->webViewWillReuse();
    engine->completeNavigation("https://example.test/next-holder");
    // The answer was asked for by the previous page. It must produce no script for the next
    // holder, even after the loop runs.
    EchoService::later({ { "secret", "for the last page" } });
    m_loop->runPending();
    EXPECT_TRUE(answers().empty());
}

TEST_F(PageBridge, AnswerFromAnotherThreadArrivesOnTheMainQueue)
{
    engine->postScriptMessage("WKNativeMethodMessage", message("5", "Echo", "later"));
    ASSERT_TRUE(EchoService::later);
    // The callback runs on another thread, which is joined. No script is evaluated until the main
    // loop runs, and then exactly one is.
    std::thread([] { EchoService::later({ { "n", 1 } }); }).join();
    EXPECT_TRUE(answers().empty());
    m_loop->runPending();
    EXPECT_EQ(answers(), (std::vector<std::string> { R"(window.Callback("5", "success", "{\"n\":1,\"result\":\"success\"}"))" }));
}

// An answer is tied to the document that asked: one that arrives once the page shows another
// document (the next page committed before the app heard of it) runs nowhere.
TEST_F(PageBridge, AnswerForADocumentNoLongerShownRunsNowhere)
{
    engine->postScriptMessage("WKNativeMethodMessage", message("9", "Echo", "later"));
    ASSERT_TRUE(EchoService::later);
    // Identifies the document that asked. It is read after the message was handled and before any
    // answer.
    auto asked = engine->documentID();
    EchoService::later({ { "n", 1 } });
    // A second answer for the same document, with the kind "progress" as its result value.
    WKMessageHandlerHelper::callbackWithResult("progress", { { "n", 2 } }, "9", { .webView = webView, .session = 0, .currentSession = {}, .documentID = asked });
    // Moves the page to a new document without going through the view, so asked becomes stale.
    engine->commitNavigation();
    ASSERT_NE(engine->documentID(), asked);
    // This answer targets the stale document. The engine records its script as being for a gone
    // document instead of running it.
    WKMessageHandlerHelper::callbackWithResult("progress", { { "n", 3 } }, "9", { .webView = webView, .session = 0, .currentSession = {}, .documentID = asked });
    m_loop->runPending();
    // Scripts run in the order the answers were made. Each one carries its kind both as the second
    // argument and as "result" inside the data.
    EXPECT_EQ(answers(), (std::vector<std::string> { R"(window.Callback("9", "success", "{\"n\":1,\"result\":\"success\"}"))", R"(window.Callback("9", "progress", "{\"n\":2,\"result\":\"progress\"}"))" }));
    EXPECT_EQ(engine->scriptsForGoneDocuments(), (std::vector<std::string> { R"(window.Callback("9", "progress", "{\"n\":3,\"result\":\"progress\"}"))" }));
}

// Messages by the size of their JSON text: up to the limit they are read, beyond it they are
// refused unread with one line that gives the size.
struct SizeCase {
    const char* name;
    std::size_t size;
    bool received;
};

class PageBridgeSizes : public PageBridgeFixture, public testing::TestWithParam<SizeCase> { };

TEST_P(PageBridgeSizes, OverTheLimitAreRefusedWithOneLine)
{
    auto body = message("1", "Echo", "ping");
    // frame is the body's JSON length without the two characters of "hi". Suppose the dump is 72
    // characters: frame is 70, and Small writes 30 x's to reach 100.
    auto frame = body.dump().size() - std::string("hi").size();
    body["text"] = std::string(GetParam().size - frame, 'x');
    // Checks the arithmetic. An x needs no escaping, so each one adds exactly one character to the
    // dump.
    ASSERT_EQ(body.dump().size(), GetParam().size);
    engine->postScriptMessage("WKNativeMethodMessage", body);
    EXPECT_EQ(EchoService::received.size(), GetParam().received ? 1u : 0u);
    // The limit in the expected line is written out. OneOver passes only if it matches
    // maximumBodySize.
    EXPECT_EQ(logged.has("WKCallNativeMethodMessageHandler: a message of " + std::to_string(GetParam().size) + " characters (more than 4194304) is ignored"), !GetParam().received);
}

// AtTheLimit is read at exactly maximumBodySize characters, so the limit is inclusive. OneOver is
// the first size refused.
INSTANTIATE_TEST_SUITE_P(Sizes, PageBridgeSizes, testing::Values(SizeCase { "Small", 100, true }, SizeCase { "AtTheLimit", wk::ScriptMessage::maximumBodySize, true }, SizeCase { "OneOver", wk::ScriptMessage::maximumBodySize + 1, false }, SizeCase { "TwiceTheLimit", 2 * wk::ScriptMessage::maximumBodySize, false }),
    [](const testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

// A page that posts refused messages in a loop gets one line with the reason, and one with the
// count of the rest once it is gone.
TEST_F(PageBridge, RefusalsAreLoggedOncePerPageWithTheirCount)
{
    engine->completeNavigation("https://elsewhere.test/page");
    // A thousand refused messages from one page log the address reason only once.
    for (int i = 0; i < 1000; ++i)
        engine->postScriptMessage("WKNativeMethodMessage", message("1", "Echo", "ping"));
    // Also refused, for being no object. No line of its own appears while the page's first reason
    // stands, so this message joins the count.
    engine->postScriptMessage("WKNativeMethodMessage", base::Json("text"));
    EXPECT_EQ(logged.countMentioning("a message from a page whose address is not allowed"), 1u);
    EXPECT_FALSE(logged.has("WKCallNativeMethodMessageHandler: a message that is no JSON object is ignored"));
    engine->completeNavigation("https://elsewhere.test/next");
    // Completing the next navigation flushes the count. After the first logged refusal, 999 plus
    // the non-object message make 1000.
    EXPECT_TRUE(logged.has("WKCallNativeMethodMessageHandler: 1000 more messages of the page were ignored"));
    engine->postScriptMessage("WKNativeMethodMessage", base::Json("text"));
    // The new page gets a fresh first line, giving this message's own reason. The body is rejected
    // as no object, although the new address is not allowed either.
    EXPECT_TRUE(logged.has("WKCallNativeMethodMessageHandler: a message that is no JSON object is ignored"));
    EXPECT_TRUE(EchoService::received.empty());
}

TEST(InterceptURL, QueryItemsBecomeParameters)
{
    // x repeats, so it becomes an array in order 1, 2, 4 although y stands between. y appears once
    // and stays a string. flag, with no "=", is left out. z is percent-decoded.
    auto parameters = InterceptURLHandler::parametersWithURL("app://share?x=1&x=2&y=3&flag&x=4&z=%E4%BD%A0");
    EXPECT_EQ(parameters, base::Json({ { "x", { "1", "2", "4" } }, { "y", "3" }, { "z", "\xE4\xBD\xA0" } }));
    // An address without a query gives an empty object, not null.
    EXPECT_EQ(InterceptURLHandler::parametersWithURL("app://share"), base::Json::object());
}

// A kit page's intercept delegate can be the router: the address reaches the target its scheme
// names, with the action its host names and the query as the fields.
TEST(InterceptURL, RouterServesAsTheKitPagesInterceptDelegate)
{
    registerEcho();
    EchoService::received.clear();
    // Held through the intercept delegate interface, to show the router serves in that role.
    std::shared_ptr<ZBNWebViewControllerInterceptURLProtocol> delegate = std::make_shared<InterceptURLHandler>();
    // The scheme echo reaches the target registered as Echo, and the host ping names the action.
    // The query becomes the fields, so the target gets exactly {"text":"hi"}.
    delegate->interceptURL("echo://ping?text=hi");
    EXPECT_EQ(EchoService::received, (std::vector<base::Json> { { { "text", "hi" } } }));
}

// A parameter that decodes to no text is handed on as written, never as broken text.
TEST(InterceptURL, ParametersThatDoNotDecodeToTextStayAsWritten)
{
    // bad and half decode to no text, and escape is no valid escape, so those three keep their
    // written form. ok decodes to a space.
    auto parameters = InterceptURLHandler::parametersWithURL("app://share?bad=%FF&half=%E4%BD&escape=%zz&ok=%20");
    EXPECT_EQ(parameters, base::Json({ { "bad", "%FF" }, { "half", "%E4%BD" }, { "escape", "%zz" }, { "ok", " " } }));
    // dump succeeding shows that every value in the object is text the writer accepts.
    EXPECT_NO_THROW(parameters.dump());
}

} // namespace
