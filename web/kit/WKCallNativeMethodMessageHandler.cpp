/*
 * Receives script messages from pages and hands each one that passes every check to the bridge
 * dispatch, with success, fail and progress callbacks. The checks run in this order: live web
 * view, main frame, body size, JSON object, and finally the page's host. That host must be in the
 * static allowed set or accepted by the injected predicate. Refusals are counted, and
 * pageDidChange reports them and resets the count.
 */
#include "web/kit/WKCallNativeMethodMessageHandler.h"

#include "base/Log.h"
#include "base/URL.h"
#include "web/kit/WKMessageHandlerDispatch.h"


WKCallNativeMethodMessageHandler::WKCallNativeMethodMessageHandler(std::function<std::uint64_t()> currentSession, std::function<bool(const std::string&)> servesHost)
    : m_currentSession(std::move(currentSession))
    , m_servesHost(std::move(servesHost))
{
    // Handlers are made on the main thread, where messages arrive.
    WKMessageHandlerHelper::noteMainThread();
}

WKCallNativeMethodMessageHandler::~WKCallNativeMethodMessageHandler()
{
    pageDidChange();
}

void WKCallNativeMethodMessageHandler::refuse(const std::string& reason)
{
    // Only the first refusal since the last pageDidChange is logged; later ones only raise the
    // count.
    if (m_refusals++ == 0)
        base::log("WKCallNativeMethodMessageHandler: " + reason + " is ignored");
}

void WKCallNativeMethodMessageHandler::pageDidChange()
{
    // The first refusal was already logged, so three refusals report "2 more messages".
    if (m_refusals > 1)
        base::log("WKCallNativeMethodMessageHandler: " + std::to_string(m_refusals - 1) + " more messages of the page were ignored");
    m_refusals = 0;
}

std::set<std::string>& WKCallNativeMethodMessageHandler::allowedHosts()
{
    static std::set<std::string> hosts;
    return hosts;
}

std::optional<std::string> WKCallNativeMethodMessageHandler::webHostOf(const std::string& url)
{
    // An address that base::URL does not accept as a loadable web address has no host, and so it
    // is never allowed.
    auto address = base::URL::loadableWebAddress(url);
    if (!address)
        return std::nullopt;
    return address->host();
}

bool WKCallNativeMethodMessageHandler::isAllowedAddress(const std::string& url)
{
    auto host = webHostOf(url);
    return host && allowedHosts().contains(*host);
}

void WKCallNativeMethodMessageHandler::didReceiveScriptMessage(const wk::ScriptMessage& message)
{
    auto webView = message.webView.lock();
    if (!webView)
        return;
    if (!message.isMainFrame) {
        refuse("a message that does not come from the page's main frame");
        return;
    }
    if (message.bodyTooLarge) {
        refuse("a message of " + std::to_string(message.bodySize) + " characters (more than " + std::to_string(wk::ScriptMessage::maximumBodySize) + ")");
        return;
    }
    if (!base::json::isObject(message.body)) {
        refuse("a message that is no JSON object");
        return;
    }
    auto host = webHostOf(webView->URL());
    if (!host || !(allowedHosts().contains(*host) || (m_servesHost && m_servesHost(*host)))) {
        refuse("a message from a page whose address is not allowed");
        return;
    }

    WKMessageParams params;
    params.fields = message.body;
    base::Json identifier = base::json::member(message.body, "identifier");
    // The session is read once, when the message arrives, and is 0 when there is no getter; the
    // getter itself travels with the origin as well.
    WKMessageHandlerHelper::Origin origin { .webView = webView, .session = m_currentSession ? m_currentSession() : 0, .currentSession = m_currentSession, .documentID = message.documentID };
    // Builds one callback per kind; all three share the same identifier and origin and differ only
    // in the kind passed to callbackWithResult.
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
    // A message without an action name is dropped without a log entry, unlike the refusals above;
    // an empty target name is still passed on.
    if (actionName.empty())
        return;
    WKMessageHandlerDispatch::sharedInstance().performTarget(targetName, actionName, params, true);
}
