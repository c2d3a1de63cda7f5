#pragma once

// The base page of the two web page types. Builds what the configuration asks for around the
// web content when its view loads, and loads the home page into the subclass's web view.
#include "ui/ViewController.h"
#include "wk/WebView.h"

class KXWebViewController : public ui::ViewController {
public:
    void viewDidLoad() override;

    std::shared_ptr<wk::WebView> kxWebView() const { return m_kxWebView; }
    void setKxWebView(std::shared_ptr<wk::WebView> view) { m_kxWebView = std::move(view); }

protected:
    // Subclasses create the web view here, store it and add it to the page's view.
    virtual void setupWebView() { }

    std::shared_ptr<wk::WebView> m_kxWebView;
};
