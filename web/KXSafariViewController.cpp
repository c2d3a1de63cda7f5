// The in-app browser page: the chrome's title, bar look, status bar, and guide and splash
// overlays with this page's own first-run flag, kept centred and upright over the browser.
#include "web/KXSafariViewController.h"

namespace {

KXPageChrome::Differences browserDifferences()
{
    KXPageChrome::Differences differences;
    // Unlike the web pages, an empty title text gives the application's name.
    differences.title = KXPageChrome::Title::NonEmptyTitleBarTextOrAppName;
    differences.whiteBarItems = true;
    differences.firstRunKey = KXSafariViewController::firstShowKey;
    // The overlays take the screen and the navigation view as they are, in landscape too.
    differences.overlayFrames = KXPageChrome::OverlayFrames::AsTheyAre;
    // Each appearance sets the status bar, without asking for a refresh first.
    differences.refreshesStatusBarOnAppearance = false;
    differences.appliesStatusBarOnAppearance = true;
    return differences;
}

} // namespace

KXSafariViewController::KXSafariViewController(std::string url)
    : KXChromePage(nullptr, browserDifferences(), std::move(url))
{
}

KXSafariViewController::~KXSafariViewController() = default;

void KXSafariViewController::viewDidLoad()
{
    // The browser's own view set-up starts its load.
    wk::SafariViewController::viewDidLoad();
    // No real address here: this page opens the configured one as it stands.
    chrome().forgetRealAddress();
    chrome().setTitle();
    chrome().applyNavigationBarLook();
    chrome().showSplash();
    chrome().applyStatusBarAtLoad();
}
