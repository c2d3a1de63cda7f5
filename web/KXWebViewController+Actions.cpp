// The action vocabulary: the two dispatchers and the item handlers.
#include "web/KXWebViewController.h"

// Gives the base page default bodies for its action vocabulary. selStringForLink maps every link
// action to the "urlButtonClicked:" selector, whatever the action holds. stringToActions and each
// item handler ignore their arguments and change nothing. isBackForwardGestureEnabled answers
// false for any dictionary, and coloredImage yields a null image rather than a tinted copy.
std::string KXWebViewController::selStringForLink(const base::Json&) { return "urlButtonClicked:"; }
void KXWebViewController::stringToActions(const base::Json&) { }
void KXWebViewController::backwardButtonClicked(ui::Object*) { }
void KXWebViewController::kxNavBackBarItemClicked(ui::Object*) { }
void KXWebViewController::forwardButtonClicked(ui::Object*) { }
void KXWebViewController::refreshButtonClicked(ui::Object*) { }
void KXWebViewController::kxShareBarItemClicked(ui::Object*) { }
void KXWebViewController::kxSystemShareBarItemClicked(ui::Object*) { }
void KXWebViewController::kxScanBarItemClicked(ui::Object*) { }
void KXWebViewController::clearCacheBarItemClicked(ui::Object*) { }
void KXWebViewController::urlButtonClicked(ui::Object*) { }
void KXWebViewController::settingButtonClicked(ui::Object*) { }
void KXWebViewController::openURLWithSystemBrowserBarItemClicked(ui::Object*) { }
bool KXWebViewController::isBackForwardGestureEnabled(const base::Json&) { return false; }
std::shared_ptr<ui::Image> KXWebViewController::coloredImage(const ui::Image&, const ui::Color&) { return nullptr; }
void KXWebViewController::processToLaunchSocialWith(const std::string&) { }
void KXWebViewController::clearWebViewCaches() { }
// Unlike the other defaults, this one uses its input: the request carries the address exactly as
// given.
wk::URLRequest KXWebViewController::readWebViewURLRequestWith(const std::string& address) { return wk::URLRequest::withURL(address); }
