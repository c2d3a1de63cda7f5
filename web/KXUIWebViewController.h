#pragma once

// The root page built on the legacy web view: the web view, edge swipes that go back and
// forward, the loading display by the configured loading type (a spinner, or a bar that a timer
// moves, since this web view tells no progress), the no-selection script after each load, the
// hand-off of App Store links and declared schemes to the system, and the image lookup of a
// long press. It sets no user agent of its own: its web view sends the registered "UserAgent".
#include "web/KXWebViewController.h"

#include "base/RunLoop.h"
#include "wk/LegacyWebView.h"

class KXUIWebViewController : public KXWebViewController, public wk::LegacyWebViewDelegate {
public:
    KXUIWebViewController();
    ~KXUIWebViewController() override;

    // The simulated progress: a tick every `progressTickInterval` seconds climbs by
    // `progressLoadingStep` up to `progressLoadingCeiling` while the load runs, then by
    // `progressEndingStep` until the bar is full.
    static constexpr double progressTickInterval = 0.01667;
    static constexpr float progressLoadingStep = 0.05f;
    static constexpr float progressLoadingCeiling = 0.95f;
    static constexpr float progressEndingStep = 0.1f;

    // ^ui::ViewController
    void viewDidLoad() override;

    bool webViewFinishLoad() const { return m_webViewFinishLoad; }
    void setWebViewFinishLoad(bool value) { m_webViewFinishLoad = value; }
    std::shared_ptr<base::Timer> webViewProgressTimer() const { return m_webViewProgressTimer; }

    void addBackForwardGesture();
    void backGestureAction(ui::GestureRecognizer&);
    void forwardGestureAction(ui::GestureRecognizer&);

    // ^wk::LegacyWebViewDelegate
    bool shouldStartLoadWithRequest(wk::LegacyWebView&, const wk::URLRequest&, wk::WebViewNavigationType) override;
    void webViewDidStartLoad(wk::LegacyWebView&) override;
    void webViewDidFinishLoad(wk::LegacyWebView&) override;
    void didFailLoadWithError(wk::LegacyWebView&, const wk::Error&) override;

    void progressTimerCallback();

    // ^KXWebViewController
    void longPressed(ui::GestureRecognizer&) override;

    void kxLeftBarItemClicked(ui::Object* sender);

protected:
    void setupWebView() override;

private:
    void stopProgressTimer();

    bool m_webViewFinishLoad { false };
    std::shared_ptr<base::Timer> m_webViewProgressTimer;
    std::shared_ptr<ui::ScreenEdgePanGestureRecognizer> m_backGesture;
    std::shared_ptr<ui::ScreenEdgePanGestureRecognizer> m_forwardGesture;
};
