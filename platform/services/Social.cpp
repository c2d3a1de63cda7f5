/*
 * Provides the process-wide WeChat and QQ clients. Each shared() returns whichever client was
 * installed last, or a default one that writes every call as a line to ServiceLog. The default
 * clients count an app as installed only if canOpenScheme says so, and that is false while no test
 * has been set through setSchemeOpenableTest. They answer an incoming URL by reading an errCode
 * from it and passing it to the delegate: WeChat gets the numeric code, QQ gets the code as text.
 */
#include "services/Social.h"

#include "services/ServiceLog.h"

#include <charconv>

namespace services {

namespace {

    // A function-local static, so the test exists before first use whatever the static
    // initialisation order. It stays empty until setSchemeOpenableTest is called.
    std::function<bool(const std::string&)>& openableTest()
    {
        static std::function<bool(const std::string&)> test;
        return test;
    }

    std::string text(const base::Json& value) { return base::json::shortDescription(value); }

    // Reads "errCode=N" from an incoming URL's query, as the client apps answer a share.
    std::optional<int> errCodeOf(const std::string& url)
    {
        auto at = url.find("errCode=");
        if (at == std::string::npos)
            return std::nullopt;
        int code = 0;
        const char* begin = url.data() + at + 8;
        auto [end, error] = std::from_chars(begin, url.data() + url.size(), code);
        if (error != std::errc() || end == begin)
            return std::nullopt;
        return code;
    }

    class WeChatStandIn final : public WeChatClient {
    public:
        bool registerApp(const base::Json& appId) override
        {
            m_appId = appId;
            ServiceLog::record("WeChat.registerApp " + text(appId));
            return true;
        }
        bool isWXAppInstalled() override
        {
            // Installed means something can open "weixin"; with no openable test set, this is
            // always NO.
            bool installed = canOpenScheme("weixin");
            ServiceLog::record(std::string("WeChat.isWXAppInstalled ") + (installed ? "YES" : "NO"));
            return installed;
        }
        bool sendReq(const WeChatWebPageRequest& request) override
        {
            // title and webpageUrl go through the JSON short description, while description and
            // thumb are inserted as raw strings.
            ServiceLog::record("WeChat.sendReq bText=" + std::string(request.bText ? "YES" : "NO") + " scene=" + std::to_string(request.scene)
                + " title=" + text(request.title) + " description=" + request.description + " thumb=" + request.thumbImageName
                + " webpageUrl=" + text(request.webpageUrl));
            return true;
        }
        bool handleOpenURL(const std::string& url, ShareResponseDelegate* delegate) override
        {
            ServiceLog::record("WeChat.handleOpenURL " + url + " delegate=" + (delegate ? "set" : "none"));
            // The WeChat app answers a share by opening "<app id>://...errCode=N".
            auto code = errCodeOf(url);
            // A URL without a readable errCode is not a share answer. Returning false tells the
            // caller it was not handled, and the delegate hears nothing.
            if (!code)
                return false;
            // With a null delegate the URL still counts as handled.
            if (delegate)
                delegate->onResp(ShareResponse { ShareResponse::Kind::WeChat, *code, nullptr });
            return true;
        }

    private:
        base::Json m_appId;
    };

    class QQStandIn final : public QQClient {
    public:
        void initWithAppId(const base::Json& appId, ShareResponseDelegate* delegate) override
        {
            ServiceLog::record("QQ.initWithAppId " + text(appId) + " delegate=" + (delegate ? "set" : "none"));
        }
        bool isQQInstalled() override
        {
            bool installed = canOpenScheme("mqqapi");
            ServiceLog::record(std::string("QQ.isQQInstalled ") + (installed ? "YES" : "NO"));
            return installed;
        }
        int sendReq(const QQURLRequest& request) override
        {
            ServiceLog::record("QQ.sendReq url=" + text(request.url) + " title=" + text(request.title) + " description=" + request.description
                + " targetContentType=" + std::to_string(request.targetContentType));
            // Reports 0 to the caller for every request after recording it.
            return 0;
        }
        bool handleOpenURL(const std::string& url, ShareResponseDelegate* delegate) override
        {
            ServiceLog::record("QQ.handleOpenURL " + url + " delegate=" + (delegate ? "set" : "none"));
            auto code = errCodeOf(url);
            if (!code)
                return false;
            if (delegate)
                delegate->onResp(ShareResponse { ShareResponse::Kind::QQ, 0, std::to_string(*code) });
            return true;
        }
    };

    // One lazily created slot per interface pair, shared by shared() and install(). The default
    // client is made on first use of either.
    template <typename Interface, typename StandIn>
    std::shared_ptr<Interface>& slot()
    {
        static std::shared_ptr<Interface> instance = std::make_shared<StandIn>();
        return instance;
    }

} // namespace

void setSchemeOpenableTest(std::function<bool(const std::string&)> test) { openableTest() = std::move(test); }
bool canOpenScheme(const std::string& scheme) { return openableTest() && openableTest()(scheme); }

// shared() reads the slot on every call, so it returns the client installed last.
WeChatClient& WeChatClient::shared() { return *slot<WeChatClient, WeChatStandIn>(); }
void WeChatClient::install(std::shared_ptr<WeChatClient> value) { slot<WeChatClient, WeChatStandIn>() = std::move(value); }
QQClient& QQClient::shared() { return *slot<QQClient, QQStandIn>(); }
void QQClient::install(std::shared_ptr<QQClient> value) { slot<QQClient, QQStandIn>() = std::move(value); }

} // namespace services
