#pragma once

// The in-app browser page of web-view type 1: the platform's in-app browser opening the
// configured address unchanged, with its own controls and the engine's own user agent. Around
// it the page adds only the title and look of the navigation bar, the status bar, the first-run
// guide pages and the splash view (gated by a first-run flag of its own, "isFirstShow"), and it
// keeps those two overlays centred and upright when the window turns (KXChromePage).
#include "web/KXChromePage.h"
#include "web/KXHandOffLimiter.h"
#include "wk/SafariViewController.h"

#include <string>

class KXSafariViewController : public KXChromePage<wk::SafariViewController> {
public:
    // initWithURL:
    explicit KXSafariViewController(std::string url);
    ~KXSafariViewController() override;

    // ^ui::ViewController
    void viewDidLoad() override;

    // ^wk::SafariViewController: a hand-off no user started is rationed, as on the web pages.
    bool mayHandOff(const std::string& address, bool userStarted) override { return m_handOffLimiter.allows(address, userStarted); }

    // Properties.
    const std::string& kxWebViewRealURL() const { return chrome().kxWebViewRealURL(); }

    // The user-defaults key of this page's first-run flag (the base page has its own).
    static constexpr const char* firstShowKey = "isFirstShow";

private:
    KXHandOffLimiter m_handOffLimiter;
};
