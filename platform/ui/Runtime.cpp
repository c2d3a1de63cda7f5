/*
 * Keeps three process-wide registries, each a function-local static made on first use: class
 * factories by name, actions by selector, and instance variables by dynamic type. Classes and
 * actions are looked up by string_view without building a string, through the transparent
 * std::less<> comparator. sendAction and respondsTo share findAction, so an object responds to a
 * selector exactly when sending it would run an entry.
 */
#include "ui/Runtime.h"

#include <map>
#include <unordered_map>
#include <vector>

namespace ui {

namespace {

    // One registration of a selector: accepts decides whether a target is of the registering
    // class, and action runs it.
    struct ActionEntry {
        std::function<bool(Object&)> accepts;
        Runtime::Action action;
    };

    std::map<std::string, Runtime::Factory, std::less<>>& classes()
    {
        static std::map<std::string, Runtime::Factory, std::less<>> table;
        return table;
    }

    std::map<std::string, std::vector<ActionEntry>, std::less<>>& actions()
    {
        static std::map<std::string, std::vector<ActionEntry>, std::less<>> table;
        return table;
    }

    // Keyed by the exact dynamic type, so a lookup by an object's typeid never reaches entries
    // registered for its bases.
    std::unordered_map<std::type_index, std::vector<Runtime::InstanceVariable>>& instanceVariableTable()
    {
        static std::unordered_map<std::type_index, std::vector<Runtime::InstanceVariable>> table;
        return table;
    }

    const ActionEntry* findAction(std::string_view selector, Object& target)
    {
        auto it = actions().find(selector);
        if (it == actions().end())
            return nullptr;
        // The most recently registered entry that accepts the target wins, so a subclass that
        // registers the same selector after its base overrides it.
        for (auto entry = it->second.rbegin(); entry != it->second.rend(); ++entry) {
            if (entry->accepts(target))
                return &*entry;
        }
        return nullptr;
    }

} // namespace

void Runtime::registerClass(std::string name, Factory factory)
{
    // Registering a name again replaces its factory.
    classes()[std::move(name)] = std::move(factory);
}

std::shared_ptr<Object> Runtime::makeObject(std::string_view className)
{
    auto it = classes().find(className);
    // An unknown name gives null; otherwise the factory's own result is returned.
    return it == classes().end() ? nullptr : it->second();
}

bool Runtime::hasClass(std::string_view className)
{
    return classes().find(className) != classes().end();
}

void Runtime::registerAction(std::string selector, std::function<bool(Object&)> accepts, Action action)
{
    // Entries for a selector are appended, never replaced, so findAction's reverse scan sees later
    // registrations first.
    actions()[std::move(selector)].push_back({ std::move(accepts), std::move(action) });
}

bool Runtime::sendAction(std::string_view selector, Object& target, Object* sender)
{
    auto* entry = findAction(selector, target);
    if (!entry)
        return false;
    entry->action(target, sender);
    return true;
}

bool Runtime::respondsTo(Object& target, std::string_view selector)
{
    return findAction(selector, target) != nullptr;
}

void Runtime::registerInstanceVariable(std::type_index type, InstanceVariable variable)
{
    instanceVariableTable()[type].push_back(std::move(variable));
}

std::vector<Runtime::InstanceVariable> Runtime::instanceVariables(const Object& object)
{
    auto it = instanceVariableTable().find(std::type_index(typeid(object)));
    // Returns a copy, empty for a type that registered nothing.
    return it == instanceVariableTable().end() ? std::vector<InstanceVariable> {} : it->second;
}

} // namespace ui
