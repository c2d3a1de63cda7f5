#pragma once

// Which navigations of a page load in it and which go to the system: phone, message and mail
// addresses, App Store links and addresses of the schemes the app declares. The WebKit page and
// the kit page decide with the same small deciders; where they differ, the difference is a
// field here, not a second policy.
#include "web/KXHandOffLimiter.h"
#include "wk/Navigation.h"

#include <string>
#include <vector>

struct KXNavigationPolicy {
    // Phone, message and mail addresses go to the system only while the page has an external-
    // link prefix; with none they load in the page.
    bool systemAddressesNeedAPrefix { false };
    // An external link that nothing on the system opens is cancelled with a message saying no
    // app is installed; otherwise it loads in the page.
    bool refusesWhatNothingOpens { true };
    // External links that begin with this text are never opened (null: none).
    const char* neverOpenedPrefix { nullptr };

    // The decision on a navigation to the action's address, given the page's external-link
    // prefixes (App Store first, then each declared scheme's "scheme://"). A hand-off to the
    // system happens only for the page's top document or the user's click, and is rationed
    // by the page's limiter.
    wk::NavigationActionPolicy decide(const wk::NavigationAction&, const std::vector<std::string>& needOpenPrefixs, KXHandOffLimiter&) const;
};
