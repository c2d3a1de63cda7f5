// The page bridge: messages from a kit web view's page reach registered targets by name, and
// answers come back to the page as one window.Callback call each.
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
    static inline std::vector<base::Json> received;
    static inline std::function<void(const base::Json&)> later;
    static inline int made = 0;

    EchoService() { ++made; }
    std::map<std::string, Action> actions() override
    {
        return {
            { "func_ping:", [](WKMessageParams& params) -> WKActionResult {
                 received.push_back(params.fields);
                 params.success({ { "echo", params.fields.value("text", base::Json()) } });
                 return true;
             } },
            { "func_later:", [](WKMessageParams& params) -> WKActionResult {
                 later = params.success;
                 return std::monostate {};
             } },
            { "func_bad:", [](WKMessageParams& params) -> WKActionResult {
                 params.fail({ { "text", std::string("\xff\xfe") } });
                 return 2.5;
             } },
        };
    }
};

void registerEcho()
{
    static bool registered = [] {
        ui::Runtime::registerClass("Service_Echo", [] { return std::make_shared<EchoService>(); });
        return true;
    }();
    (void)registered;
}

struct MessageCase {
    const char* name;
    base::Json body; // "TOKEN" stands for the main frame's token
    size_t received; // calls that reach the target
    std::vector<std::string> answers; // scripts evaluated in the page
};

class PageBridgeFixture {
protected:
    PageBridgeFixture()
    {
        m_loop = testbackend::installDefaults();
        registerEcho();
        EchoService::received.clear();
        EchoService::later = nullptr;
        WKCallNativeMethodMessageHandler::allowedHosts() = { "example.test" };
        webView = ZBNWKWebView::make({ 0, 0, 320, 480 });
        webView->loadRequest(wk::URLRequest::withURL("https://example.test/page"));
        engine = ScriptedWebEngine::forView(*webView);
        engine->completeNavigation("https://example.test/page");
        for (auto& script : engine->userScripts()) {
            if (auto start = script.source.rfind("})('"); start != std::string::npos)
                token = script.source.substr(start + 4, script.source.rfind("')") - start - 4);
        }
    }

    base::Json withToken(base::Json body) const
    {
        if (body.is_object() && body.value("frameToken", "") == "TOKEN")
            body["frameToken"] = token;
        return body;
    }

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
    std::string token;
};

class PageBridgeMessages : public PageBridgeFixture, public testing::TestWithParam<MessageCase> { };

TEST_P(PageBridgeMessages, ReachRegisteredTargetsAndAnswerOnce)
{
    ASSERT_FALSE(token.empty());
    engine->postScriptMessage("WKNativeMethodMessage", withToken(GetParam().body));
    m_loop->runPending();
    EXPECT_EQ(EchoService::received.size(), GetParam().received);
    EXPECT_EQ(answers(), GetParam().answers);
}

base::Json message(base::Json identifier, std::string target, std::string action, std::string frameToken = "TOKEN")
{
    return { { "identifier", identifier }, { "targetName", target }, { "actionName", action }, { "text", "hi" }, { "frameToken", frameToken } };
}

INSTANTIATE_TEST_SUITE_P(Messages, PageBridgeMessages, testing::Values(MessageCase { "RegisteredTarget", message("7", "Echo", "ping"), 1, { R"(window.Callback("7", "success", "{\"echo\":\"hi\",\"result\":\"success\"}"))" } }, MessageCase { "NumberIdentifier", message(7, "Echo", "ping"), 1, { R"(window.Callback("7", "success", "{\"echo\":\"hi\",\"result\":\"success\"}"))" } }, MessageCase { "IdentifierHoldingQuotes", message("a'); alert(1); ('\"", "Echo", "ping"), 1, { R"(window.Callback("a'); alert(1); ('\"", "success", "{\"echo\":\"hi\",\"result\":\"success\"}"))" } }, MessageCase { "UnknownTarget", message("1", "Nobody", "ping"), 0, {} }, MessageCase { "UnknownAction", message("1", "Echo", "nothing"), 0, {} }, MessageCase { "RuntimeClassThatIsNoTarget", message("1", "../Echo", "ping"), 0, {} }, MessageCase { "BadActionName", message("1", "Echo", "ping:"), 0, {} }, MessageCase { "EmptyActionName", message("1", "Echo", ""), 0, {} }, MessageCase { "BodyIsNoObject", base::Json::array({ "Echo", "ping" }), 0, {} }, MessageCase { "BodyIsText", base::Json("Echo.ping"), 0, {} }, MessageCase { "ResultCannotBeSerialised", message("3", "Echo", "bad"), 0, {} }, MessageCase { "NotFromTheMainFrame", message("1", "Echo", "ping", "guessed"), 0, {} }, MessageCase { "NoFrameToken", { { "identifier", "1" }, { "targetName", "Echo" }, { "actionName", "ping" } }, 0, {} }, MessageCase { "NullIdentifier", message(nullptr, "Echo", "ping"), 1, { R"(window.Callback("", "success", "{\"echo\":\"hi\",\"result\":\"success\"}"))" } }, MessageCase { "NoIdentifier", { { "targetName", "Echo" }, { "actionName", "ping" }, { "text", "hi" }, { "frameToken", "TOKEN" } }, 1, { R"(window.Callback("", "success", "{\"echo\":\"hi\",\"result\":\"success\"}"))" } }, MessageCase { "ArrayIdentifier", message({ 1, "a" }, "Echo", "ping"), 1, { R"(window.Callback("[1,\"a\"]", "success", "{\"echo\":\"hi\",\"result\":\"success\"}"))" } }, MessageCase { "TargetNameIsNoText", { { "identifier", "1" }, { "targetName", 1 }, { "actionName", "ping" }, { "frameToken", "TOKEN" } }, 0, {} }, MessageCase { "ActionNameIsNoText", { { "identifier", "1" }, { "targetName", "Echo" }, { "actionName", nullptr }, { "frameToken", "TOKEN" } }, 0, {} }),
    [](const testing::TestParamInfo<MessageCase>& info) { return std::string(info.param.name); });

class PageBridge : public PageBridgeFixture, public testing::Test { };

TEST_F(PageBridge, PageOfAnAddressNotAllowedIsNotHeard)
{
    engine->completeNavigation("https://elsewhere.test/page");
    engine->postScriptMessage("WKNativeMethodMessage", withToken(message("1", "Echo", "ping")));
    EXPECT_TRUE(EchoService::received.empty());
}

TEST_F(PageBridge, FrameTokenThatIsNoTextIsNotHeard)
{
    for (base::Json token : { base::Json(1), base::Json(nullptr), base::Json::array({ "TOKEN" }) }) {
        auto body = message("1", "Echo", "ping");
        body["frameToken"] = token;
        engine->postScriptMessage("WKNativeMethodMessage", body);
    }
    m_loop->runPending();
    EXPECT_TRUE(EchoService::received.empty());
    EXPECT_TRUE(answers().empty());
}

TEST_F(PageBridge, ActionGetsTheFieldsCallbacksAndOrigin)
{
    WKMessageParams params;
    params.fields = { { "identifier", "7" }, { "targetName", "Echo" }, { "actionName", "ping" } };
    params.success = [](const base::Json&) {};
    auto before = EchoService::made;
    auto result = WKMessageHandlerDispatch::sharedInstance().performTarget("Echo", "ping", params, true);
    WKMessageHandlerDispatch::sharedInstance().performTarget("Echo", "ping", params, true);
    EXPECT_LE(EchoService::made - before, 1); // the cached target is reused
    ASSERT_TRUE(std::holds_alternative<base::Json>(result));
    EXPECT_EQ(std::get<base::Json>(result), base::Json(1)); // a BOOL YES answers the number 1

    engine->postScriptMessage("WKNativeMethodMessage", withToken(message("7", "Echo", "ping")));
    ASSERT_EQ(EchoService::received.size(), 3u);
    auto& last = EchoService::received.back();
    EXPECT_FALSE(last.contains("frameToken"));
    EXPECT_EQ(last.value("text", ""), "hi");
}

TEST_F(PageBridge, LateAnswerAfterTheViewWasGivenBackIsDropped)
{
    engine->postScriptMessage("WKNativeMethodMessage", withToken(message("9", "Echo", "later")));
    ASSERT_TRUE(EchoService::later);
    webView->webViewEndReuse();
    webView->webViewWillReuse();
    engine->completeNavigation("https://example.test/next-holder");
    EchoService::later({ { "secret", "for the last page" } });
    m_loop->runPending();
    EXPECT_TRUE(answers().empty());
}

TEST_F(PageBridge, AnswerFromAnotherThreadArrivesOnTheMainQueue)
{
    engine->postScriptMessage("WKNativeMethodMessage", withToken(message("5", "Echo", "later")));
    ASSERT_TRUE(EchoService::later);
    std::thread([] { EchoService::later({ { "n", 1 } }); }).join();
    EXPECT_TRUE(answers().empty());
    m_loop->runPending();
    EXPECT_EQ(answers(), (std::vector<std::string> { R"(window.Callback("5", "success", "{\"n\":1,\"result\":\"success\"}"))" }));
}

TEST(InterceptURL, QueryItemsBecomeParameters)
{
    auto parameters = InterceptURLHandler::parametersWithURL("app://share?x=1&x=2&y=3&flag&x=4&z=%E4%BD%A0");
    EXPECT_EQ(parameters, base::Json({ { "x", { "1", "2", "4" } }, { "y", "3" }, { "z", "\xE4\xBD\xA0" } }));
    EXPECT_EQ(InterceptURLHandler::parametersWithURL("app://share"), base::Json::object());
}

// A kit page's intercept delegate can be the router: the address reaches the target its scheme
// names, with the action its host names and the query as the fields.
TEST(InterceptURL, RouterServesAsTheKitPagesInterceptDelegate)
{
    registerEcho();
    EchoService::received.clear();
    std::shared_ptr<ZBNWebViewControllerInterceptURLProtocol> delegate = std::make_shared<InterceptURLHandler>();
    delegate->interceptURL("echo://ping?text=hi");
    EXPECT_EQ(EchoService::received, (std::vector<base::Json> { { { "text", "hi" } } }));
}

// A parameter that decodes to no text is handed on as written, never as broken text.
TEST(InterceptURL, ParametersThatDoNotDecodeToTextStayAsWritten)
{
    auto parameters = InterceptURLHandler::parametersWithURL("app://share?bad=%FF&half=%E4%BD&escape=%zz&ok=%20");
    EXPECT_EQ(parameters, base::Json({ { "bad", "%FF" }, { "half", "%E4%BD" }, { "escape", "%zz" }, { "ok", " " } }));
    EXPECT_NO_THROW(parameters.dump());
}

} // namespace
