#pragma once

// The common base of everything that can be a sender or a target: views, bar items, gesture
// recognisers, controllers. Shared ownership; weak references through weakFromThis().
#include <memory>

namespace ui {

class Object : public std::enable_shared_from_this<Object> {
public:
    virtual ~Object() = default;

    template <typename T = Object>
    std::shared_ptr<T> sharedFromThis() { return std::dynamic_pointer_cast<T>(shared_from_this()); }
    template <typename T = Object>
    std::weak_ptr<T> weakFromThis() { return std::dynamic_pointer_cast<T>(shared_from_this()); }
};

} // namespace ui
