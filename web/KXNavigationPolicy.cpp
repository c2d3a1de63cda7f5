#include "web/KXNavigationPolicy.h"

#include "ui/Application.h"
#include "ui/Device.h"
#include "ui/ProgressOverlay.h"
#include "web/KXPageChrome.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// Addresses that always go to the system, tested as plain text prefixes, in this order.
constexpr std::array<std::string_view, 3> systemPrefixes { "tel", "sms", "mailto" };

bool isSystemAddress(std::string_view address)
{
    return std::any_of(systemPrefixes.begin(), systemPrefixes.end(), [address](std::string_view system) { return address.starts_with(system); });
}

// Whether the navigation may hand its address to another app: it loads the top-level page, or
// the user asked for it. A frame inside the page that navigates by itself launches nothing.
bool mayLeaveThePage(const wk::NavigationAction& action)
{
    return !action.targetFrame || action.targetFrame->isMainFrame || action.isUserGesture;
}

// A system address goes to the system, without asking whether anything can open it.
wk::NavigationActionPolicy decideSystemAddress(const wk::NavigationAction& action, KXHandOffLimiter& limiter)
{
    const std::string& address = action.request.url;
    if (mayLeaveThePage(action) && limiter.allows(address, action.isUserGesture))
        ui::Application::shared().openURL(address);
    return wk::NavigationActionPolicy::Cancel;
}

// An App Store link or an address of a declared scheme goes to the app that opens it and does
// not load in the page.
wk::NavigationActionPolicy decideExternalLink(const KXNavigationPolicy& policy, const wk::NavigationAction& action, KXHandOffLimiter& limiter)
{
    const std::string& address = action.request.url;
    auto& application = ui::Application::shared();
    if (!policy.refusesWhatNothingOpens && !application.canOpenURL(address))
        return wk::NavigationActionPolicy::Allow;
    if (!mayLeaveThePage(action))
        return wk::NavigationActionPolicy::Cancel;
    if (policy.refusesWhatNothingOpens && !application.canOpenURL(address)) {
        ui::ProgressOverlay::showErrorWithStatus("链接无法打开,未安装对应的应用!");
        return wk::NavigationActionPolicy::Cancel;
    }
    if ((policy.neverOpenedPrefix && address.starts_with(policy.neverOpenedPrefix)) || !limiter.allows(address, action.isUserGesture))
        return wk::NavigationActionPolicy::Cancel;
    if (ui::Device::systemVersionAtLeast(10))
        application.openURL(address, base::Json { { "UIApplicationOpenURLOptionUniversalLinksOnly", false } }, nullptr);
    else
        application.openURL(address);
    return wk::NavigationActionPolicy::Cancel;
}

} // namespace

wk::NavigationActionPolicy KXNavigationPolicy::decide(const wk::NavigationAction& action, const std::vector<std::string>& needOpenPrefixs, KXHandOffLimiter& limiter) const
{
    const std::string& address = action.request.url;
    if (isSystemAddress(address) && (!systemAddressesNeedAPrefix || !needOpenPrefixs.empty()))
        return decideSystemAddress(action, limiter);
    if (KXPageChrome::externalPrefixOf(address, needOpenPrefixs))
        return decideExternalLink(*this, action, limiter);
    return wk::NavigationActionPolicy::Allow;
}
