/*
 * A process-wide singleton that is never destroyed keeps a weak link to one navigation controller;
 * reading it yields null once that controller is gone.
 */
#include "web/kit/WKAppManager.h"

WKAppManager& WKAppManager::sharedInstance()
{
    static WKAppManager* instance = new WKAppManager;
    return *instance;
}

std::shared_ptr<ui::NavigationController> WKAppManager::currentNavigationController() const
{
    return m_currentNavigationController.lock();
}

void WKAppManager::setCurrentNavigationController(std::weak_ptr<ui::NavigationController> controller)
{
    m_currentNavigationController = std::move(controller);
}
