/*
 * Turns a page's target and action names into a call on a registered bridge target and turns the
 * action's result into the dispatcher's answer. performTarget checks both names, builds the
 * runtime class name and the selector, takes the target from the cache or has the runtime make it,
 * and passes it to safePerformAction, which looks the selector up in the target's action map and
 * converts the result. The one shared state is the process-wide instance's cache of targets by
 * class name.
 */
#include "web/kit/WKMessageHandlerDispatch.h"

#include "base/Log.h"
#include "ui/Runtime.h"

#include <algorithm>
#include <cctype>

WKMessageHandlerDispatch& WKMessageHandlerDispatch::sharedInstance()
{
    // A function-local static: made on the first call and kept for the rest of the process.
    static WKMessageHandlerDispatch dispatch;
    return dispatch;
}

bool WKMessageHandlerDispatch::isValidName(std::string_view name)
{
    // An empty name fails. The cast keeps bytes above 127 from reaching isalnum as negative
    // values. For example, "get_user2" passes and "a.b" fails.
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
}

WKDispatchResult WKMessageHandlerDispatch::performTarget(std::string_view targetName, std::string_view actionName, WKMessageParams& params, bool shouldCacheTarget)
{
    // The names are checked before they are pasted into class and selector names, so only the
    // "Service_" and "func_" families can be reached.
    if (!isValidName(targetName) || !isValidName(actionName)) {
        base::log("WKMessageHandlerDispatch: refused a call with a target or action name that is not letters, digits and \"_\"");
        return std::monostate {};
    }
    // For example, target "Pay" and action "start" give "Service_Pay" and "func_start:".
    std::string className = "Service_" + std::string(targetName);
    std::string selector = "func_" + std::string(actionName) + ":";

    std::shared_ptr<WKMessageHandlerTarget> target;
    if (auto cached = m_cachedTarget.find(className); cached != m_cachedTarget.end())
        target = cached->second;
    // A cache miss, or a cached null put there by setCachedTarget, falls through to a fresh make.
    if (!target) {
        // Only a registered class that is a bridge target can be made by a page-given name.
        target = std::dynamic_pointer_cast<WKMessageHandlerTarget>(ui::Runtime::makeObject(className));
        if (!target)
            return std::monostate {};
    }
    // Without caching, the next call makes a new target again; with caching, a hit stores the same
    // pointer back.
    if (shouldCacheTarget)
        m_cachedTarget[className] = target;
    return safePerformAction(selector, *target, params);
}

WKDispatchResult WKMessageHandlerDispatch::safePerformAction(const std::string& action, WKMessageHandlerTarget& target, WKMessageParams& params)
{
    // The map is asked for on every call, so a target may change its actions between calls.
    auto actions = target.actions();
    auto found = actions.find(action);
    // An unknown selector and an empty std::function both answer nil.
    if (found == actions.end() || !found->second)
        return std::monostate {};
    auto result = found->second(params);
    // Each alternative is mapped: nil stays nil, an object passes unchanged, a bool becomes the
    // number 1 or 0 (true gives 1), and each other number becomes a JSON number.
    return std::visit([](auto&& value) -> WKDispatchResult {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, std::monostate>)
            return std::monostate {};
        else if constexpr (std::is_same_v<T, std::shared_ptr<ui::Object>>)
            return value;
        else if constexpr (std::is_same_v<T, bool>)
            return base::Json(value ? 1 : 0);
        else
            return base::Json(value);
    },
        result);
}
