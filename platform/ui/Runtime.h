#pragma once

// The object runtime: classes that may be made by name, and actions that may be sent by name
// ("mainButtonClicked:"). Only what a class registers here can be reached by a name.
#include "ui/Object.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace ui {

class Runtime {
public:
    using Factory = std::function<std::shared_ptr<Object>()>;
    using Action = std::function<void(Object& target, Object* sender)>;

    static void registerClass(std::string name, Factory);
    static std::shared_ptr<Object> makeObject(std::string_view className);
    static bool hasClass(std::string_view className);

    // An action of a class, by its selector name. Subclasses inherit what a base registers,
    // as long as the target is of the registering class (checked by `accepts`).
    static void registerAction(std::string selector, std::function<bool(Object&)> accepts, Action);
    // Sends the named action to the target; false when the target has no such action.
    static bool sendAction(std::string_view selector, Object& target, Object* sender);
    static bool respondsTo(Object& target, std::string_view selector);
};

// A target and the name of its action, as controls, bar items and gesture recognisers keep
// them. The target is held weakly: a gone target gets nothing.
struct TargetAction {
    std::weak_ptr<Object> target;
    std::string selector;

    // Sends the action with the sender; false when the target is gone or has no such action.
    bool send(Object* sender) const
    {
        auto object = target.lock();
        return object && !selector.empty() && Runtime::sendAction(selector, *object, sender);
    }
};

} // namespace ui
