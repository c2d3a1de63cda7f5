/*
 * At static initialisation, every navigation controller's viewWillAppear is swapped for a wrapper.
 * The wrapper runs the replaced implementation, then stores the controller weakly as the app
 * manager's current one.
 */
#include "web/kit/UINavigationController+Magical.h"

#include "web/kit/WKAppManager.h"

namespace {

ui::NavigationController::ViewWillAppearImplementation replacedViewWillAppear;
bool installed = false;

// Runs at load, before main: viewWillAppear becomes the wrapper.
struct Registrar {
    Registrar() { UINavigationController_Magical::load(); }
} registrar;

} // namespace

using Extension = UINavigationController_Magical;

void Extension::load()
{
    if (installed)
        return;
    // The flag is set before the exchange, so a second load() never swaps again or overwrites the
    // stored original.
    installed = true;
    replacedViewWillAppear = ui::NavigationController::exchangeViewWillAppear(&Extension::wrappedViewWillAppear);
}

bool Extension::isLoaded()
{
    if (!installed)
        return false;
    // The wrapper is in place when a controller about to appear is recorded.
    auto previous = WKAppManager::sharedInstance().currentNavigationController();
    // A fresh probe controller shows whether the wrapper runs. The previous current controller is
    // put back afterwards, so the check leaves the manager as it was.
    auto probe = ui::NavigationController::make(std::make_shared<ui::ViewController>());
    probe->viewWillAppear(false);
    bool recorded = WKAppManager::sharedInstance().currentNavigationController() == probe;
    WKAppManager::sharedInstance().setCurrentNavigationController(previous);
    return recorded;
}

void Extension::wrappedViewWillAppear(ui::NavigationController& controller, bool animated)
{
    aop_NavigationViewWillAppear(controller, animated);
    // A controller that no shared owner holds locks to null, which clears the manager's record.
    auto self = std::dynamic_pointer_cast<ui::NavigationController>(controller.weak_from_this().lock());
    WKAppManager::sharedInstance().setCurrentNavigationController(self);
}

void Extension::aop_NavigationViewWillAppear(ui::NavigationController& controller, bool animated)
{
    if (replacedViewWillAppear)
        replacedViewWillAppear(controller, animated);
}
