#include "chrome/KXADView.h"

#include "config/KXConfig.h"
#include "base/RunLoop.h"
#include "ui/Button.h"
#include "ui/Device.h"
#include "ui/Image.h"
#include "ui/ImageView.h"

#include <utility>

namespace {

std::map<std::string, std::string> launchImageTable()
{
    // 414 x 896 point screens come at 2x and 3x: the profile's scale tells which.
    const char* const wide = ui::Device::current().scale >= 3 ? "LaunchImage-1200-Portrait-2688h@3x.png" : "LaunchImage-1200-Portrait-1792h@2x.png";
    return {
        { "{320, 480}", "LaunchImage-700@2x.png" },
        { "{480, 320}", "LaunchImage-700@2x.png" },
        { "{320, 568}", "LaunchImage-700-568h@2x.png" },
        { "{568, 320}", "LaunchImage-700-568h@2x.png" },
        { "{375, 667}", "LaunchImage-800-667h@2x.png" },
        { "{667, 375}", "LaunchImage-800-667h@2x.png" },
        { "{414, 736}", "LaunchImage-800-Portrait-736h@3x.png" },
        { "{736, 414}", "LaunchImage-800-Portrait-736h@3x.png" },
        { "{375, 812}", "LaunchImage-1100-Portrait-2436h@3x.png" },
        { "{812, 375}", "LaunchImage-1100-Portrait-2436h@3x.png" },
        { "{414, 896}", wide },
        { "{896, 414}", wide },
    };
}

} // namespace

std::shared_ptr<KXADView> KXADView::make(ui::Rect frame)
{
    auto view = std::make_shared<KXADView>(frame);
    view->setupUI();
    return view;
}

KXADView::KXADView(ui::Rect frame)
    : ui::View(frame)
{
}

KXADView::~KXADView()
{
    stopTimer();
}

std::string KXADView::launchImageNameForScreenSize(ui::Size size)
{
    const auto table = launchImageTable();
    auto it = table.find(ui::stringFromSize(size));
    return it == table.end() ? std::string() : it->second;
}

void KXADView::setupUI()
{
    // Launch images by screen size.
    m_launchImageNameDict = launchImageTable();

    // The launch image of this screen, decoded off the main thread at the view's size. A missing
    // image leaves the view transparent.
    m_imageView = std::make_shared<ui::ImageView>(frame());
    auto it = m_launchImageNameDict.find(ui::stringFromSize(ui::Screen::mainBounds().size));
    if (it != m_launchImageNameDict.end())
        m_imageView->loadImageNamed(it->second);
    addSubview(m_imageView);

    // Skip button with the countdown, when configured.
    if (KXConfig::sharedInstance().isSupportShowSplashSkipButton()) {
        auto button = ui::Button::make({ bounds().width() - 80, 50, 60, 25 });
        button->setBackgroundColor(ui::Color::gray(0.2, 0.4));
        button->setTitleColor(ui::Color::white(), ui::ControlStateNormal);
        button->setTitleFont(ui::Font::systemFont(14));
        button->setCornerRadius(8);
        button->setClipsToBounds(true);
        std::weak_ptr<KXADView> weakView = std::static_pointer_cast<KXADView>(weak_from_this().lock());
        button->addHandler([weakView](ui::Control&) {
            if (auto view = weakView.lock())
                view->skipButtonAction();
        },
            ui::ControlEventTouchUpInside);
        m_secondsRemainButton = button;
        addSubview(button);
    }
}

void KXADView::setSeconds(int seconds)
{
    m_seconds = seconds;
    updateTime();
}

void KXADView::updateTime()
{
    m_secondsRemain = m_seconds;
    if (m_secondsRemainButton)
        m_secondsRemainButton->setTitle(std::to_string(m_seconds) + " 跳过", ui::ControlStateNormal);
    stopTimer();
    // The view's owner keeps it counting after a skip; a view that nobody holds stops.
    std::weak_ptr<KXADView> weakView = std::static_pointer_cast<KXADView>(weak_from_this().lock());
    m_timer = base::Timer::scheduled(1.0, true, [weakView](base::Timer& timer) {
        if (auto view = weakView.lock())
            view->timerAction();
        else
            timer.invalidate();
    });
}

void KXADView::timerAction()
{
    // Counted as "one left means done" rather than by decrementing first: the count may start
    // at the bottom of the integer range, where one more decrement would wrap to the top.
    if (m_secondsRemain <= 1) {
        m_secondsRemain = 0;
        // This runs inside the timer's own call: the timer goes after it.
        if (auto timer = std::move(m_timer)) {
            timer->invalidate();
            base::MainQueue::async([timer] {});
        }
        auto keep = shared_from_this();
        removeFromSuperview();
        return;
    }
    --m_secondsRemain;
    if (m_secondsRemainButton)
        m_secondsRemainButton->setTitle(std::to_string(m_secondsRemain) + " 跳过", ui::ControlStateNormal);
}

void KXADView::skipButtonAction()
{
    removeFromSuperview();
}

void KXADView::stopTimer()
{
    if (m_timer) {
        m_timer->invalidate();
        m_timer.reset();
    }
}
