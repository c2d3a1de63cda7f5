#pragma once

// The default notification centre: named notifications with an optional object, delivered
// synchronously to every observer registered for the name, in registration order.
#include "base/Json.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace base {

struct Notification {
    std::string name;
    Json object; // the notification's object (a payload dictionary, or null)
    Json userInfo;
};

class NotificationCenter {
public:
    static NotificationCenter& defaultCenter();

    using Observer = std::function<void(const Notification&)>;
    // `owner` identifies the observer for removeObserver(); any stable address will do.
    void addObserver(const void* owner, std::string name, Observer);
    void removeObserver(const void* owner);
    void removeObserver(const void* owner, std::string_view name);
    void post(const Notification&);
    void post(std::string name, Json object = nullptr, Json userInfo = nullptr);

    size_t observerCount(std::string_view name) const;

private:
    struct Entry {
        const void* owner;
        std::string name;
        std::shared_ptr<Observer> observer;
    };
    std::vector<Entry> m_entries;
};

} // namespace base
