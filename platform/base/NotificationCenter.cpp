#include "base/NotificationCenter.h"

#include <algorithm>

namespace base {

NotificationCenter& NotificationCenter::defaultCenter()
{
    // Never destroyed: observers that leave during the process's exit (the root page with the
    // application delegate) still find the centre.
    static NotificationCenter* center = new NotificationCenter;
    return *center;
}

void NotificationCenter::addObserver(const void* owner, std::string name, Observer observer)
{
    m_entries.push_back({ owner, std::move(name), std::make_shared<Observer>(std::move(observer)) });
}

void NotificationCenter::removeObserver(const void* owner)
{
    std::erase_if(m_entries, [&](const Entry& entry) { return entry.owner == owner; });
}

void NotificationCenter::removeObserver(const void* owner, std::string_view name)
{
    std::erase_if(m_entries, [&](const Entry& entry) { return entry.owner == owner && entry.name == name; });
}

void NotificationCenter::post(const Notification& notification)
{
    // Observers may add or remove observers while being called: deliver to a snapshot.
    std::vector<std::shared_ptr<Observer>> targets;
    for (auto& entry : m_entries) {
        if (entry.name == notification.name)
            targets.push_back(entry.observer);
    }
    for (auto& target : targets)
        (*target)(notification);
}

void NotificationCenter::post(std::string name, Json object, Json userInfo)
{
    post(Notification { std::move(name), std::move(object), std::move(userInfo) });
}

size_t NotificationCenter::observerCount(std::string_view name) const
{
    return std::count_if(m_entries.begin(), m_entries.end(), [&](const Entry& entry) { return entry.name == name; });
}

} // namespace base
