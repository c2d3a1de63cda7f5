#include "web/kit/WKCallNativeMethodMessageHandler.h"

#include "base/Log.h"
#include "base/RandomToken.h"
#include "base/URL.h"
#include "web/kit/WKMessageHandlerDispatch.h"

#include <cstdio>

WKCallNativeMethodMessageHandler::WKCallNativeMethodMessageHandler(std::string frameToken, std::function<std::uint64_t()> currentSession, std::function<bool(const std::string&)> servesHost)
    : m_frameToken(std::move(frameToken))
    , m_currentSession(std::move(currentSession))
    , m_servesHost(std::move(servesHost))
{
    // Handlers are made on the main thread, where messages arrive.
    WKMessageHandlerHelper::noteMainThread();
}

std::set<std::string>& WKCallNativeMethodMessageHandler::allowedHosts()
{
    static std::set<std::string> hosts;
    return hosts;
}

std::optional<std::string> WKCallNativeMethodMessageHandler::webHostOf(const std::string& url)
{
    auto address = base::URL::parse(url);
    if (!address || !address->isWeb() || address->host().empty())
        return std::nullopt;
    return address->host();
}

bool WKCallNativeMethodMessageHandler::isAllowedAddress(const std::string& url)
{
    auto host = webHostOf(url);
    return host && allowedHosts().contains(*host);
}

std::string WKCallNativeMethodMessageHandler::makeFrameToken()
{
    return base::makeRandomToken();
}

void WKCallNativeMethodMessageHandler::didReceiveScriptMessage(const wk::ScriptMessage& message)
{
    if (!base::json::isObject(message.body)) {
        base::log("WKCallNativeMethodMessageHandler: a message that is no JSON object is ignored");
        return;
    }
    auto webView = message.webView.lock();
    auto token = base::json::string(base::json::member(message.body, "frameToken"));
    if (!webView || !token || m_frameToken.empty() || *token != m_frameToken) {
        base::log("WKCallNativeMethodMessageHandler: a message that does not come from the page's main frame is ignored");
        return;
    }
    auto host = webHostOf(webView->URL());
    if (!host || !(allowedHosts().contains(*host) || (m_servesHost && m_servesHost(*host)))) {
        base::log("WKCallNativeMethodMessageHandler: a message from a page whose address is not allowed is ignored");
        return;
    }

    WKMessageParams params;
    params.fields = message.body;
    params.fields.erase("frameToken");
    base::Json identifier = base::json::member(message.body, "identifier");
    WKMessageHandlerHelper::Origin origin { webView, m_currentSession ? m_currentSession() : 0, m_currentSession };
    auto answer = [identifier, origin](const char* kind) {
        return [identifier, origin, kind](const base::Json& resultData) {
            WKMessageHandlerHelper::callbackWithResult(kind, resultData, identifier, origin);
        };
    };
    params.success = answer("success");
    params.fail = answer("fail");
    params.progress = answer("progress");
    params.isFromH5 = true;
    params.webview = webView;

    auto targetName = base::json::stringOr(base::json::member(message.body, "targetName"));
    auto actionName = base::json::stringOr(base::json::member(message.body, "actionName"));
    if (actionName.empty())
        return;
    WKMessageHandlerDispatch::sharedInstance().performTarget(targetName, actionName, params, true);
}
