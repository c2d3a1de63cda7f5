// The navigation-bar items, the bottom tool bar and its hiding in landscape.
#include "web/KXWebViewController.h"

std::shared_ptr<ui::BarButtonItem> KXWebViewController::kxLeftBarItem() { return m_kxLeftBarItem; }
std::shared_ptr<ui::BarButtonItem> KXWebViewController::kxRightBarItem() { return m_kxRightBarItem; }
std::shared_ptr<ui::Toolbar> KXWebViewController::kxWebViewToolBar() { return m_kxWebViewToolBar; }
void KXWebViewController::hideToolbar(bool) { }
void KXWebViewController::kxSideBarItemClicked(ui::Object*) { }
void KXWebViewController::kxRightSideBarItemClicked(ui::Object*) { }
