#pragma once

// The object runtime: classes that may be made by name, and actions that may be sent by name
// ("mainButtonClicked:"). Only what a class registers here can be reached by a name.
#include "ui/Object.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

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

    // The instance variables a class declares, by name and type encoding ("@\"<Protocol>\""
    // for an object that conforms to a protocol), for code that wires objects by the type of a
    // slot. Setting one writes the slot directly, without a setter; a value of the wrong type
    // leaves it empty.
    struct InstanceVariable {
        std::string name;
        std::string typeEncoding;
        std::function<void(Object& owner, std::shared_ptr<Object> value)> set;
    };
    template <typename Class>
    static void registerInstanceVariable(InstanceVariable variable)
    {
        registerInstanceVariable(std::type_index(typeid(Class)), std::move(variable));
    }
    static void registerInstanceVariable(std::type_index, InstanceVariable);
    // The variables that the object's own class declares (its bases' are not listed), in the
    // order they were registered.
    static std::vector<InstanceVariable> instanceVariables(const Object&);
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
