#pragma once

// The Safari view page: an in-app browser that opens the configured address unchanged, with the
// engine's own user agent.
#include "ui/ViewController.h"
#include "wk/WebView.h"

#include <string>

class KXSafariViewController : public ui::ViewController {
public:
    explicit KXSafariViewController(std::string url);
    void viewDidLoad() override;

    const std::string& url() const { return m_url; }

private:
    std::string m_url;
    std::shared_ptr<wk::WebView> m_webView;
};
