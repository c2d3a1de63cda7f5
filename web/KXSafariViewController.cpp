// The in-app browser page: the bar look and title, the status bar, and the guide and splash
// overlays with their own first-run flag, kept centred and upright over the browser.
#include "web/KXSafariViewController.h"

#include "app/HexColor.h"
#include "app/KXConfig.h"
#include "base/UserDefaults.h"
#include "chrome/KXADView.h"
#include "chrome/VHGuidePageHUD.h"
#include "ui/Application.h"
#include "ui/Device.h"
#include "ui/NavigationController.h"
#include "web/KXOverlayTurning.h"

#include <vector>

KXSafariViewController::KXSafariViewController(std::string url)
    : wk::SafariViewController(std::move(url))
{
}

KXSafariViewController::~KXSafariViewController() = default;

void KXSafariViewController::applyStatusBarStyle()
{
    ui::Application::shared().setStatusBarStyle(KXConfig::sharedInstance().statusBarTextColorMode() ? ui::StatusBarStyle::Default : ui::StatusBarStyle::LightContent);
}

void KXSafariViewController::viewDidLoad()
{
    auto& config = KXConfig::sharedInstance();

    // The browser's own view set-up, which starts its load.
    wk::SafariViewController::viewDidLoad();

    // No real address here: this page opens the configured one as it stands.
    m_kxWebViewRealURL.clear();

    // Title. Unlike the web pages, an empty title text gives the application's name.
    const base::Json& titleText = config.titleBarText();
    setTitle(titleText.is_string() && !titleText.get_ref<const std::string&>().empty() ? titleText.get<std::string>() : base::json::stringOr(config.appName()));

    // Status-bar style and the navigation bar's look, with white items.
    applyStatusBarStyle();
    if (auto* navigation = navigationController()) {
        auto bar = navigation->navigationBar();
        bar->setBarStyle(config.statusBarTextColorMode() ? ui::BarStyle::Default : ui::BarStyle::Black);
        navigation->setNavigationBarHidden(!config.supportActionBar());
        bar->setBarTintColor(HexColor(config.actionBarColor()));
        bar->setTranslucent(false);
        bar->setTitleColor(HexColor(config.appTitleColor()));
        bar->setTintColor(ui::Color::white());
    }
    view()->setBackgroundColor(ui::Color::white());

    // Splash view, on launches after the guide was shown. It takes the screen as it is, in
    // landscape too: this page never turns it.
    if (config.supportSplash() && base::UserDefaults::standardUserDefaults().boolForKey(firstShowKey)) {
        auto adView = KXADView::make(ui::Screen::mainBounds());
        m_adView = adView;
        adView->setSeconds(config.splashTime());
        if (auto* navigation = navigationController())
            navigation->view()->addSubview(adView);
    }

    // Status bar.
    auto& application = ui::Application::shared();
    if (config.supportFullScreen())
        application.setStatusBarHidden(true);
    else {
        application.setStatusBarHidden(false);
        if (config.isSupportStatusBarBackgroundExtend()) {
            if (ui::Device::systemVersionAtLeast(11))
                application.setScrollViewAppearanceInsetAdjustment(ui::ScrollViewContentInsetAdjustment::Never);
            else
                setEdgesForExtendedLayout(0);
        }
    }
}

void KXSafariViewController::viewWillAppear(bool animated)
{
    auto& config = KXConfig::sharedInstance();

    // The browser's own appearance.
    wk::SafariViewController::viewWillAppear(animated);

    // Guide pages, on the first launch that has them.
    auto& defaults = base::UserDefaults::standardUserDefaults();
    if (config.guidePageCount() >= 1 && !defaults.boolForKey(firstShowKey)) {
        defaults.setObject(true, firstShowKey);
        defaults.synchronize();

        std::vector<std::string> names;
        for (int index = 0; index < config.guidePageCount(); ++index)
            names.push_back("guide" + std::to_string(index));

        // The guide takes the navigation controller's view as it is, never turned.
        auto* navigation = navigationController();
        const ui::Rect frame = navigation ? navigation->view()->frame() : ui::Screen::mainBounds();
        auto guide = VHGuidePageHUD::vh_initWithFrame(frame, std::move(names), false);
        m_guideView = guide;
        if (navigation)
            navigation->view()->addSubview(guide);
    }

    // Status bar, as the WebKit page sets it.
    applyStatusBarStyle();

    auto& application = ui::Application::shared();
    const bool beforeIOS11 = !ui::Device::systemVersionAtLeast(11);
    if (config.supportFullScreen()) {
        // Full screen.
        application.setStatusBarHidden(true);
        if (beforeIOS11)
            setEdgesForExtendedLayout(0);
    } else {
        // Shown: painted unless the page extends under it.
        application.setStatusBarHidden(false);
        if (!config.isSupportStatusBarBackgroundExtend())
            setStatusBarBackgroundColor(HexColor(config.statusBarColor()));
        else if (beforeIOS11)
            setEdgesForExtendedLayout(0);
    }
}

void KXSafariViewController::setStatusBarBackgroundColor(const ui::Color& color)
{
    // The window draws its own status-bar strip; its background is the application's.
    ui::Application::shared().setStatusBarBackgroundColor(color);
}

void KXSafariViewController::viewWillLayoutSubviews()
{
    wk::SafariViewController::viewWillLayoutSubviews();
    KXOverlayTurning::keepCentred(*this, { m_guideView, m_adView });
}

void KXSafariViewController::viewWillTransitionToSize(ui::Size size, ui::TransitionCoordinator& coordinator)
{
    wk::SafariViewController::viewWillTransitionToSize(size, coordinator);
    std::weak_ptr<KXSafariViewController> weakPage = weakFromThis<KXSafariViewController>();
    KXOverlayTurning::turnUpright(coordinator, [weakPage] {
        auto page = weakPage.lock();
        return page ? std::vector<std::shared_ptr<ui::View>> { page->m_guideView, page->m_adView } : std::vector<std::shared_ptr<ui::View>> {};
    });
}
