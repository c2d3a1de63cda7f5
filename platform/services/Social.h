#pragma once

// The WeChat and QQ clients. Each registers with an app id, tells whether its app is installed
// (on this platform: whether something can open the app's URL scheme), sends share requests
// and takes back incoming URLs, answering through the delegate's response callback.
#include "base/Json.h"

#include <functional>
#include <memory>
#include <string>

namespace services {

// A response of either client to a share request.
struct ShareResponse {
    enum class Kind { WeChat,
        QQ };
    Kind kind { Kind::WeChat };
    int errCode { 0 }; // WeChat: 0 is success
    base::Json result; // QQ: the text "0" is success
};

// The callback protocol both clients answer through.
class ShareResponseDelegate {
public:
    virtual ~ShareResponseDelegate() = default;
    virtual void onResp(const ShareResponse&) = 0;
};

// A web-page message for WeChat (scene 0: friend chat, 1: Moments).
struct WeChatWebPageRequest {
    bool bText { false };
    int scene { 0 };
    base::Json title;
    std::string description;
    std::string thumbImageName;
    base::Json webpageUrl;
};

class WeChatClient {
public:
    virtual ~WeChatClient() = default;
    virtual bool registerApp(const base::Json& appId) = 0;
    virtual bool isWXAppInstalled() = 0;
    virtual bool sendReq(const WeChatWebPageRequest&) = 0;
    virtual bool handleOpenURL(const std::string& url, ShareResponseDelegate*) = 0;

    static WeChatClient& shared();
    static void install(std::shared_ptr<WeChatClient>);
};

// A URL content object wrapped in a send request for QQ.
struct QQURLRequest {
    base::Json url; // the address; null when there is none
    base::Json title;
    std::string description;
    int targetContentType { 3 };
};

class QQClient {
public:
    virtual ~QQClient() = default;
    virtual void initWithAppId(const base::Json& appId, ShareResponseDelegate* delegate) = 0;
    virtual bool isQQInstalled() = 0;
    virtual int sendReq(const QQURLRequest&) = 0;
    virtual bool handleOpenURL(const std::string& url, ShareResponseDelegate*) = 0;

    static QQClient& shared();
    static void install(std::shared_ptr<QQClient>);
};

// How the stand-ins tell whether a client app is installed: by asking whether something can
// open its URL scheme. The application installs the real test; unset, nothing is installed.
void setSchemeOpenableTest(std::function<bool(const std::string& scheme)>);
bool canOpenScheme(const std::string& scheme);

} // namespace services
