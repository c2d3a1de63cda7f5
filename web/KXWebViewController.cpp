// The base page: view construction and appearance as the list of its chrome's steps, and the
// registration of its action handlers by name.
#include "web/KXWebViewController.h"

namespace {

constexpr auto pageActionRows = actionRows<KXWebViewController>();

// Registered before main, so every item built later reaches its handler by name.
const bool handlersResolve = KXWebViewController::actionVocabulary().registerHandlers();

} // namespace

KXWebViewController::KXWebViewController()
    : m_chrome(std::make_shared<KXPageChrome>(*this, this, KXPageChrome::Differences {}))
{
}

KXWebViewController::~KXWebViewController() = default;

void KXWebViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    m_chrome->forgetRealAddress();
    m_chrome->setTitle();
    m_needOpenPrefixs = KXPageChrome::needOpenPrefixs();
    m_chrome->applyNavigationBarLook();
    m_chrome->addNavigationBarItems();
    m_chrome->clearCachesWhenAsked();
    // What acts on the web view is passed over when the subclass made none; the rest of the page
    // is still built.
    setupWebView();
    m_chrome->pinWebView();
    m_chrome->startUpLoad();
    m_chrome->addLongPress();
    m_chrome->placeToolbar();
    m_chrome->addPullToRefresh();
    m_chrome->watchReachability();
    m_chrome->showSplash();
    m_chrome->applyStatusBarAtLoad();
    m_chrome->addProgressBar();
    m_chrome->observeVideoAndPush();
    m_chrome->layoutSideMenus();
}

void KXWebViewController::viewWillAppear(bool animated)
{
    ui::ViewController::viewWillAppear(animated);
    setNeedsStatusBarAppearanceUpdate();
    m_chrome->showGuidePages();
}

void KXWebViewController::viewWillLayoutSubviews()
{
    ui::ViewController::viewWillLayoutSubviews();
    m_chrome->keepOverlaysCentred();
}

void KXWebViewController::viewWillTransitionToSize(ui::Size size, ui::TransitionCoordinator& coordinator)
{
    ui::ViewController::viewWillTransitionToSize(size, coordinator);
    m_chrome->turnOverlaysUpright(size, coordinator);
}

const ActionVocabulary<KXWebViewController>& KXWebViewController::actionVocabulary()
{
    static const ActionVocabulary<KXWebViewController> vocabulary { pageActionRows, systemBrowserAddressAsWritten };
    return vocabulary;
}

bool KXWebViewController::actionHandlersResolve()
{
    return handlersResolve;
}
