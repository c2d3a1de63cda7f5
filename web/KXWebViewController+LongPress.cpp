// Long press on an image in the page.
#include "web/KXWebViewController.h"

void KXWebViewController::longPressed(ui::GestureRecognizer&) { }
void KXWebViewController::showImageOptionsWithUrl(const std::string&, std::shared_ptr<ui::Image>) { }
