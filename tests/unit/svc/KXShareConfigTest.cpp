// The share actions: the installed test through the URL opener, the request of each scene, the
// messages when WeChat or QQ is missing.
#include "SvcFixture.h"
#include "common/CaseName.h"

#include "config/KXShareConfig.h"

#include <string>
#include <vector>

using namespace svctest;

namespace {

enum class Action { Wechat,
    Friends,
    QQ };

struct ShareCase {
    const char* name;
    Action action;
    std::vector<std::string> handledSchemes;
    std::vector<std::string> expectedLog;
    const char* missingText; // null: no overlay
};

// No wxAppId is set; the share request is built only from name, shareText and shareUrl.
const base::Json shareKeys = {
    { "name", "Demo Shop" },
    { "shareText", "Look at this" },
    { "shareUrl", "https://share.test/p?id=1" },
    { "qqAppId", "100200" },
};

class Share : public ServiceTest, public testing::WithParamInterface<ShareCase> { };

TEST_P(Share, SendsOrSaysWhatIsMissing)
{
    auto& c = GetParam();
    configure(shareKeys);
    m_opener->setHandledSchemes({ c.handledSchemes.begin(), c.handledSchemes.end() });

    auto& share = KXShareConfig::sharedInstance();
    switch (c.action) {
    case Action::Wechat:
        share.shareWechat();
        break;
    case Action::Friends:
        share.shareFriends();
        break;
    case Action::QQ:
        share.shareQQ();
        break;
    }
    // Runs the queued main-queue work so the overlay and log are settled before checking.
    m_loop->runPending();

    EXPECT_EQ(services::ServiceLog::lines(), c.expectedLog);
    // Nothing is ever opened: the installed test only asks.
    EXPECT_TRUE(m_opener->openedURLs().empty());
    // A missing client is reported with an overlay lasting 3 seconds; a successful send shows
    // none.
    if (c.missingText)
        expectInfoFor(*m_loop, c.missingText, 3.0);
    else
        EXPECT_FALSE(ui::ProgressOverlay::isVisible());
}

// title comes from name, description from shareText, and webpageUrl from shareUrl; the thumbnail
// name is fixed.
const std::string wechatRequest = " title=Demo Shop description=Look at this thumb=AppIcon60x60@3x.png webpageUrl=https://share.test/p?id=1";

// WeChat counts as installed only when "weixin" is handled, and QQ only for "mqqapi"; the other
// client's scheme does not help. shareWechat sends scene 0 and shareFriends scene 1. When a client
// is missing, only the installed check is logged.
INSTANTIATE_TEST_SUITE_P(Actions, Share, testing::Values(ShareCase { "WechatMissing", Action::Wechat, { "mqqapi" }, { "WeChat.isWXAppInstalled NO" }, "没有安装微信" }, ShareCase { "FriendsMissing", Action::Friends, {}, { "WeChat.isWXAppInstalled NO" }, "没有安装微信" }, ShareCase { "WechatChat", Action::Wechat, { "weixin" }, { "WeChat.isWXAppInstalled YES", "WeChat.sendReq bText=NO scene=0" + wechatRequest }, nullptr }, ShareCase { "WechatMoments", Action::Friends, { "weixin" }, { "WeChat.isWXAppInstalled YES", "WeChat.sendReq bText=NO scene=1" + wechatRequest }, nullptr }, ShareCase { "QQMissing", Action::QQ, { "weixin" }, { "QQ.isQQInstalled NO" }, "没有安装QQ" }, ShareCase { "QQ", Action::QQ, { "mqqapi" }, { "QQ.isQQInstalled YES", "QQ.sendReq url=https://share.test/p?id=1 title=Demo Shop description=Look at this targetContentType=3" }, nullptr }), testsupport::CaseName());

class ShareDetails : public ServiceTest { };

TEST_F(ShareDetails, InstalledTestAsksTheOpenerForTheAppScheme)
{
    KXShareConfig::sharedInstance().shareWechat();
    KXShareConfig::sharedInstance().shareQQ();
    // No scheme is handled here, yet each action still queries its scheme, in call order.
    EXPECT_EQ(m_opener->canOpenQueries(), (std::vector<std::string> { "weixin://", "mqqapi://" }));
}

TEST_F(ShareDetails, AbsentValuesAreSentAsTheyAre)
{
    struct {
        void (KXShareConfig::*share)();
        const char* request;
    } cases[] = {
        { &KXShareConfig::shareWechat, "WeChat.sendReq bText=NO scene=0 title=(null) description=(null) thumb=AppIcon60x60@3x.png webpageUrl=(null)" },
        { &KXShareConfig::shareQQ, "QQ.sendReq url=(null) title=(null) description=(null) targetContentType=3" },
    };
    // Only wxAppId is set, so every share text is absent and is written as "(null)", while the
    // thumbnail stays.
    configure({ { "wxAppId", "wx1" } });
    m_opener->setHandledSchemes({ "weixin", "mqqapi" });
    for (auto& c : cases) {
        SCOPED_TRACE(c.request);
        services::ServiceLog::clear();
        (KXShareConfig::sharedInstance().*c.share)();
        // Two lines: the installed check, then the request.
        ASSERT_EQ(services::ServiceLog::lines().size(), 2u);
        EXPECT_EQ(services::ServiceLog::lines()[1], c.request);
    }
}

TEST_F(ShareDetails, ReadsTheConfigurationAtEachShare)
{
    m_opener->setHandledSchemes({ "weixin" });
    // A number is accepted and written as its digits; the trailing space in the search below makes
    // sure the whole value is matched.
    configure({ { "shareText", 42 } });
    KXShareConfig::sharedInstance().shareFriends();
    configure({ { "shareText", "second" } });
    KXShareConfig::sharedInstance().shareFriends();
    auto& lines = services::ServiceLog::lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[1].find("description=42 "), std::string::npos) << lines[1];
    EXPECT_NE(lines[3].find("description=second "), std::string::npos) << lines[3];
}

TEST_F(ShareDetails, OneSharedInstance)
{
    // sharedInstance hands back one object every time.
    EXPECT_EQ(&KXShareConfig::sharedInstance(), &KXShareConfig::sharedInstance());
}

} // namespace
