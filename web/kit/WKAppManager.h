#pragma once

// The one app manager of the process: it remembers, weakly, the navigation controller that was
// last about to appear.
#include "ui/NavigationController.h"

#include <memory>

class WKAppManager {
public:
    static WKAppManager& sharedInstance();

    std::shared_ptr<ui::NavigationController> currentNavigationController() const;
    void setCurrentNavigationController(std::weak_ptr<ui::NavigationController>);

private:
    WKAppManager() = default;
    std::weak_ptr<ui::NavigationController> m_currentNavigationController;
};
