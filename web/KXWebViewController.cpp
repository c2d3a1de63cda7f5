// The base page: view construction as the list of its chrome's steps.
#include "web/KXWebViewController.h"

KXWebViewController::KXWebViewController()
    : KXWebViewController(KXPageChrome::Differences {})
{
}

KXWebViewController::KXWebViewController(KXPageChrome::Differences differences)
    : KXWebPage(differences)
{
}

KXWebViewController::~KXWebViewController() = default;

void KXWebViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    chrome().forgetRealAddress();
    chrome().setTitle();
    m_needOpenPrefixs = KXPageChrome::needOpenPrefixs();
    chrome().applyNavigationBarLook();
    chrome().addNavigationBarItems();
    chrome().clearCachesWhenAsked();
    // What acts on the web view is passed over when the subclass made none; the rest of the page
    // is still built.
    setupWebView();
    chrome().pinWebView();
    chrome().startUpLoad();
    chrome().addLongPress();
    chrome().placeToolbar();
    chrome().addPullToRefresh();
    chrome().watchReachability();
    chrome().showSplash();
    chrome().applyStatusBarAtLoad();
    chrome().addProgressBar();
    chrome().observeVideoAndPush();
    chrome().layoutSideMenus();
}
