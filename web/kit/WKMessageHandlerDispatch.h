#pragma once

// The page bridge's dispatcher: a page names a target and an action; the call reaches the
// target class registered in the object runtime as "Service_<target>" and its action
// "func_<action>:". Only classes that register as bridge targets, and only the actions they
// list, can be reached; names are letters, digits and "_" only. Targets are made once and
// cached for the life of the process.
#include "base/Json.h"
#include "ui/Object.h"
#include "wk/WebView.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

// What an action receives: the message's fields, three answer callbacks (each call sends one
// answer to the page, from any thread), and where the call came from.
struct WKMessageParams {
    base::Json fields = base::Json::object();
    // A call with nobody to answer (an address routed by InterceptURLHandler) keeps these
    // answering nothing, so a target that answers it does no harm.
    std::function<void(const base::Json& resultData)> success = [](const base::Json&) { };
    std::function<void(const base::Json& resultData)> fail = [](const base::Json&) { };
    std::function<void(const base::Json& resultData)> progress = [](const base::Json&) { };
    bool isFromH5 { false };
    std::weak_ptr<wk::WebView> webview;
};

// An action's result: nothing, a signed integer, a BOOL, a double, an unsigned integer or an
// object.
using WKActionResult = std::variant<std::monostate, long long, bool, double, unsigned long long, std::shared_ptr<ui::Object>>;
// The dispatcher's answer: nil, a number, or the object unchanged.
using WKDispatchResult = std::variant<std::monostate, base::Json, std::shared_ptr<ui::Object>>;

// A bridge target: a class registered in the runtime under "Service_<name>" that lists its
// actions by selector ("func_start:").
class WKMessageHandlerTarget : public ui::Object {
public:
    using Action = std::function<WKActionResult(WKMessageParams&)>;
    virtual std::map<std::string, Action> actions() = 0;
};

class WKMessageHandlerDispatch {
public:
    static WKMessageHandlerDispatch& sharedInstance();

    WKDispatchResult performTarget(std::string_view targetName, std::string_view actionName, WKMessageParams& params, bool shouldCacheTarget);
    WKDispatchResult safePerformAction(const std::string& action, WKMessageHandlerTarget& target, WKMessageParams& params);

    std::map<std::string, std::shared_ptr<WKMessageHandlerTarget>>& cachedTarget() { return m_cachedTarget; }
    void setCachedTarget(std::map<std::string, std::shared_ptr<WKMessageHandlerTarget>> targets) { m_cachedTarget = std::move(targets); }

    // Letters, digits and "_", at least one.
    static bool isValidName(std::string_view);

private:
    std::map<std::string, std::shared_ptr<WKMessageHandlerTarget>> m_cachedTarget;
};
