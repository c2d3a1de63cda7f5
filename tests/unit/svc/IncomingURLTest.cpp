// Incoming URLs reach the QQ or WeChat client by the "tencent" + QQ id test, through each of the
// three entry points, with the application delegate as the callback object; share responses show their outcome for one second.
#include "SvcFixture.h"
#include "common/CaseName.h"

#include "app/AppDelegate.h"
#include "ui/Application.h"

#include <functional>
#include <string>

using namespace svctest;

namespace {

// The id is Json, so a case can give it as text, as a number, or as null, meaning it is left out
// of the configuration.
struct RouteCase {
    const char* name;
    base::Json qqAppId;
    const char* url;
    const char* client; // "QQ" or "WeChat"
};

using EntryPoint = std::function<bool(AppDelegate&, const std::string&)>;

// The three entry points take different arguments. The second also passes a source application and
// a null annotation, and each must route the same way.
const std::pair<const char*, EntryPoint> entryPoints[] = {
    { "openURL:options:", [](AppDelegate& d, const std::string& url) { return d.openURL(ui::Application::shared(), url, base::Json::object()); } },
    { "openURL:sourceApplication:annotation:",
        [](AppDelegate& d, const std::string& url) { return d.openURL(ui::Application::shared(), url, "com.tencent.xin", nullptr); } },
    { "handleOpenURL:", [](AppDelegate& d, const std::string& url) { return d.handleOpenURL(ui::Application::shared(), url); } },
};

class IncomingURL : public ServiceTest, public testing::WithParamInterface<RouteCase> { };

TEST_P(IncomingURL, GoesToTheRightClientFromEveryEntryPoint)
{
    auto& c = GetParam();
    base::Json keys = { { "wxAppId", "wx9f00" } };
    // wxAppId is always set; qqAppId is only set when the case has one.
    if (!c.qqAppId.is_null())
        keys["qqAppId"] = c.qqAppId;
    configure(keys);
    AppDelegate delegate;
    for (auto& [name, enter] : entryPoints) {
        services::ServiceLog::clear();
        enter(delegate, c.url);
        // Each entry point must log exactly one call, to the chosen client, with the URL unchanged
        // and the delegate passed as callback.
        EXPECT_EQ(services::ServiceLog::lines(), std::vector<std::string> { std::string(c.client) + ".handleOpenURL " + c.url + " delegate=set" }) << name;
    }
}

// A URL goes to QQ when "tencent" plus the id appears anywhere in it, as in a query. A longer or
// shorter id does not match. The numeric id behaves like the text one. Without an id, only
// "tencent(null)" matches. Everything else goes to WeChat.
INSTANTIATE_TEST_SUITE_P(Routes, IncomingURL, testing::Values(RouteCase { "QQCallback", "100200", "tencent100200://qzapp/mqzone/0?generalpastboard=1", "QQ" }, RouteCase { "QQIdAnywhere", "100200", "wx9f00://x?from=tencent100200", "QQ" }, RouteCase { "WeChatCallback", "100200", "wx9f00://platformId=wechat", "WeChat" }, RouteCase { "OtherQQId", "100200", "tencent100201://x", "WeChat" }, RouteCase { "ShorterQQId", "100200", "tencent10020://x", "WeChat" }, RouteCase { "TencentAloneWithId", "100200", "tencent://x", "WeChat" }, RouteCase { "NumericId", 100200, "tencent100200://x", "QQ" }, RouteCase { "NoIdPlainTencent", nullptr, "tencent://x", "WeChat" }, RouteCase { "NoIdTencentNull", nullptr, "tencent(null)://x", "QQ" }), testsupport::CaseName());

class IncomingURLResult : public ServiceTest { };

TEST_F(IncomingURLResult, ReturnsTheClientsAnswer)
{
    // Only qqAppId is set, so the wx9f00 addresses go to WeChat because they lack "tencent100200".
    configure({ { "qqAppId", "100200" } });
    AppDelegate delegate;
    // Every entry point hands back the client's boolean unchanged.
    for (auto& [name, enter] : entryPoints) {
        // The stand-ins take a URL that carries a share answer and refuse others.
        EXPECT_TRUE(enter(delegate, "wx9f00://pay?errCode=0")) << name;
        EXPECT_FALSE(enter(delegate, "wx9f00://oauth")) << name;
        EXPECT_TRUE(enter(delegate, "tencent100200://response?errCode=1")) << name;
        EXPECT_FALSE(enter(delegate, "tencent100200://qzapp")) << name;
    }
}

// The response holds kind, errCode and a result that may be null, text or a number.
struct ResponseCase {
    const char* name;
    services::ShareResponse response;
    const char* text;
};

class ShareResponse : public ServiceTest, public testing::WithParamInterface<ResponseCase> { };

TEST_P(ShareResponse, ShowsTheOutcomeForOneSecond)
{
    AppDelegate delegate;
    delegate.onResp(GetParam().response);
    expectInfoFor(*m_loop, GetParam().text, 1.0);
}

using Kind = services::ShareResponse::Kind;

// WeChat is judged by errCode alone: 0 succeeds, anything else fails, and the result is ignored.
// QQ is judged by the result alone: only the text "0" succeeds, while a missing, empty or other
// text, or the number 0, fails, whatever the errCode.
INSTANTIATE_TEST_SUITE_P(Responses, ShareResponse, testing::Values(ResponseCase { "WeChatSuccess", { Kind::WeChat, 0, nullptr }, "分享成功" }, ResponseCase { "WeChatCancelled", { Kind::WeChat, -2, nullptr }, "分享失败" }, ResponseCase { "WeChatFailed", { Kind::WeChat, -1, nullptr }, "分享失败" }, ResponseCase { "WeChatCodeZeroIgnoresResult", { Kind::WeChat, 0, "1" }, "分享成功" }, ResponseCase { "QQSuccess", { Kind::QQ, 0, "0" }, "分享成功" }, ResponseCase { "QQFailure", { Kind::QQ, 0, "-4" }, "分享失败" }, ResponseCase { "QQNoResult", { Kind::QQ, 0, nullptr }, "分享失败" }, ResponseCase { "QQEmptyResult", { Kind::QQ, 0, "" }, "分享失败" }, ResponseCase { "QQNumberZeroIsNoText", { Kind::QQ, 0, 0 }, "分享失败" }, ResponseCase { "QQErrCodeIgnored", { Kind::QQ, 5, "0" }, "分享成功" }), testsupport::CaseName());

struct RoundTripCase {
    const char* name;
    const char* url;
    const char* text;
};

class ShareRoundTrip : public ServiceTest, public testing::WithParamInterface<RoundTripCase> { };

// A share answer opened by the client app travels from the entry point through the client's
// callback to the delegate and the overlay.
TEST_P(ShareRoundTrip, AnswerURLShowsTheOutcome)
{
    configure({ { "qqAppId", "100200" }, { "wxAppId", "wx9f00" } });
    AppDelegate delegate;
    // openURL must accept the answer, because the URL carries an errCode.
    ASSERT_TRUE(delegate.openURL(ui::Application::shared(), GetParam().url, base::Json::object()));
    expectInfoFor(*m_loop, GetParam().text, 1.0);
}

// Here the URL's errCode decides: 0 succeeds, and -2 or 3 fails, for either client.
INSTANTIATE_TEST_SUITE_P(Answers, ShareRoundTrip, testing::Values(RoundTripCase { "WeChatOk", "wx9f00://platformId=wechat&errCode=0", "分享成功" }, RoundTripCase { "WeChatCancel", "wx9f00://platformId=wechat&errCode=-2", "分享失败" }, RoundTripCase { "QQOk", "tencent100200://response?errCode=0", "分享成功" }, RoundTripCase { "QQFail", "tencent100200://response?errCode=3", "分享失败" }), testsupport::CaseName());

} // namespace
