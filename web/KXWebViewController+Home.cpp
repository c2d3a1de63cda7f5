// The home address: the start-up load, the go-home operation and the real-address lookup.
#include "web/KXWebViewController.h"

void KXWebViewController::mainButtonClicked(ui::Object*) { }
void KXWebViewController::kxRightBarItemClicked(ui::Object*) { }
void KXWebViewController::requestGetWebViewRealURLString() { }
void KXWebViewController::getRealURLString() { }
void KXWebViewController::kxWebViewStartLoadRealURLWith(const std::string&) { }
void KXWebViewController::loadAddress(const std::string&) { }
void KXWebViewController::startUpLoad() { }
