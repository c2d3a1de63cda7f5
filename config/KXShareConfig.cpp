/*
 * Shares the configured app name, share text and share address to WeChat or QQ. It first checks
 * that the client app is installed, and otherwise shows a short notice for three seconds. The
 * check rests on the scheme test installed when this file's statics are initialized.
 */
#include "config/KXShareConfig.h"

#include "config/KXConfig.h"
#include "services/Social.h"
#include "ui/ProgressOverlay.h"
#include "ui/URLOpener.h"

namespace {

// WeChat or QQ counts as installed when the system can open its URL scheme ("weixin://",
// "mqqapi://"), asked of the URL opener the backend installed.
const bool schemeTestInstalled = [] {
    // The test asks whether the URL opener can open the scheme followed by "://".
    services::setSchemeOpenableTest([](const std::string& scheme) { return ui::URLOpener::shared().canOpenURL(scheme + "://"); });
    return true;
}();

void showMissing(const char* text)
{
    ui::ProgressOverlay::showInfoWithStatus(text);
    ui::ProgressOverlay::dismissWithDelay(3.0);
}

} // namespace

KXShareConfig& KXShareConfig::sharedInstance()
{
    (void)schemeTestInstalled;
    // Allocated on the first call and never deleted, so the reference stays valid for the life of
    // the process.
    static KXShareConfig* instance = new KXShareConfig();
    return *instance;
}

void KXShareConfig::shareWechat()
{
    shareToWeChatScene(0);
}

void KXShareConfig::shareFriends()
{
    shareToWeChatScene(1);
}

// shareWechat and shareFriends differ only in the scene, 0 or 1, which is passed on in the
// request.
void KXShareConfig::shareToWeChatScene(int scene)
{
    auto& client = services::WeChatClient::shared();
    if (!client.isWXAppInstalled()) {
        showMissing("没有安装微信");
        return;
    }
    auto& config = KXConfig::sharedInstance();
    services::WeChatWebPageRequest request;
    request.bText = false;
    request.scene = scene;
    request.title = config.appName();
    // The share text is sent in the form base::json::description gives it, whatever its JSON type.
    request.description = base::json::description(config.shareText());
    request.thumbImageName = thumbImageName;
    request.webpageUrl = config.shareUrl();
    client.sendReq(request);
}

void KXShareConfig::shareQQ()
{
    auto& client = services::QQClient::shared();
    if (!client.isQQInstalled()) {
        showMissing("没有安装QQ");
        return;
    }
    auto& config = KXConfig::sharedInstance();
    services::QQURLRequest request;
    // No address configured gives a URL object without an address.
    if (config.shareUrl().is_string())
        request.url = config.shareUrl();
    request.title = config.appName();
    request.description = base::json::description(config.shareText());
    request.targetContentType = 3;
    client.sendReq(request);
}
