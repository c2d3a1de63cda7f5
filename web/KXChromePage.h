#pragma once

// A page with the configured chrome around it, over the platform controller it is built on (a
// plain view controller, the in-app browser). It owns the chrome and runs the chrome's steps of
// every appearance, layout and turn after the controller's own, so that no page type writes them
// again: the status-bar refresh and the guide pages and status bar on appearance (as the page's
// Differences say), the overlays kept centred, and the overlays turned upright with the tool bar
// hidden in landscape.
#include "web/KXPageChrome.h"

#include <memory>
#include <utility>

class KXADView;
class VHGuidePageHUD;

template <typename Controller>
class KXChromePage : public Controller {
public:
    // ^ui::ViewController
    void viewWillAppear(bool animated) override
    {
        Controller::viewWillAppear(animated);
        m_chrome->willAppear();
    }
    void viewWillLayoutSubviews() override
    {
        Controller::viewWillLayoutSubviews();
        m_chrome->keepOverlaysCentred();
    }
    void viewWillTransitionToSize(ui::Size size, ui::TransitionCoordinator& coordinator) override
    {
        Controller::viewWillTransitionToSize(size, coordinator);
        m_chrome->turnOverlaysUpright(size, coordinator);
    }

    void setStatusBarBackgroundColor(const ui::Color& color) { m_chrome->setStatusBarBackgroundColor(color); }
    std::shared_ptr<VHGuidePageHUD> guideView() const { return m_chrome->guideView(); }
    std::shared_ptr<KXADView> adView() const { return m_chrome->adView(); }

protected:
    // `hooks` may be null for a page without a web view or long press of its own; the rest goes
    // to the controller's constructor.
    template <typename... ControllerArguments>
    KXChromePage(KXPageChrome::Page* hooks, KXPageChrome::Differences differences, ControllerArguments&&... arguments)
        : Controller(std::forward<ControllerArguments>(arguments)...)
        , m_chrome(std::make_shared<KXPageChrome>(*this, hooks, differences))
    {
    }

    KXPageChrome& chrome() const { return *m_chrome; }

private:
    std::shared_ptr<KXPageChrome> m_chrome;
};
