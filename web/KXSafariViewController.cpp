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
    return differences;
}

} // namespace

KXSafariViewController::KXSafariViewController(std::string url)
    : wk::SafariViewController(std::move(url))
    , m_chrome(std::make_shared<KXPageChrome>(*this, nullptr, browserDifferences()))
{
}

KXSafariViewController::~KXSafariViewController() = default;

void KXSafariViewController::viewDidLoad()
{
    // The browser's own view set-up starts its load.
    wk::SafariViewController::viewDidLoad();
    // No real address here: this page opens the configured one as it stands.
    m_chrome->forgetRealAddress();
    m_chrome->setTitle();
    m_chrome->applyNavigationBarLook();
    m_chrome->showSplash();
    m_chrome->applyStatusBarAtLoad();
}

void KXSafariViewController::viewWillAppear(bool animated)
{
    wk::SafariViewController::viewWillAppear(animated);
    m_chrome->showGuidePages();
    m_chrome->applyStatusBarOnAppearance();
}

void KXSafariViewController::viewWillLayoutSubviews()
{
    wk::SafariViewController::viewWillLayoutSubviews();
    m_chrome->keepOverlaysCentred();
}

void KXSafariViewController::viewWillTransitionToSize(ui::Size size, ui::TransitionCoordinator& coordinator)
{
    wk::SafariViewController::viewWillTransitionToSize(size, coordinator);
    m_chrome->turnOverlaysUpright(size, coordinator);
}
