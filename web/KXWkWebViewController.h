#pragma once

// The root page built on the WebKit-style web view.
#include "web/KXWebViewController.h"

class KXWkWebViewController : public KXWebViewController {
protected:
    void setupWebView() override;
};
