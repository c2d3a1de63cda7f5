#include "ui/Runtime.h"

#include <map>
#include <vector>

namespace ui {

namespace {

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
    classes()[std::move(name)] = std::move(factory);
}

std::shared_ptr<Object> Runtime::makeObject(std::string_view className)
{
    auto it = classes().find(className);
    return it == classes().end() ? nullptr : it->second();
}

bool Runtime::hasClass(std::string_view className)
{
    return classes().find(className) != classes().end();
}

void Runtime::registerAction(std::string selector, std::function<bool(Object&)> accepts, Action action)
{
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

} // namespace ui
