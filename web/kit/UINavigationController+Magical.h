#pragma once

// An extension of every navigation controller, installed before the process entry: its
// viewWillAppear passes a wrapper that runs the replaced behaviour, then records the controller
// in the shared app manager as the one that last was about to appear.
#include "ui/NavigationController.h"

struct UINavigationController_Magical {
    // Installs the wrapper; run once, at load.
    static void load();
    static bool isLoaded();

    // The wrapper that navigation controllers run for viewWillAppear after load().
    static void wrappedViewWillAppear(ui::NavigationController&, bool animated);
    // The replaced viewWillAppear, as it was before the wrapper took its place.
    static void aop_NavigationViewWillAppear(ui::NavigationController&, bool animated);
};
