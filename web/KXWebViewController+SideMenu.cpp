// The two side menus.
#include "web/KXWebViewController.h"

void KXWebViewController::layoutLateralSpreadsMenu() { }
void KXWebViewController::layoutRightSpreadsMenu() { }
