#pragma once

// The root page built on the legacy web view, which takes the registered "UserAgent" default.
#include "web/KXWebViewController.h"

class KXUIWebViewController : public KXWebViewController {
protected:
    void setupWebView() override;
};
