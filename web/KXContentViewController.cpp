/*
 * Shows a push message's text in a scrolling text view under a navigation bar styled from the
 * configuration. setPushText stores the text and shows it once the view exists, and
 * pushContentText makes that view lazily from the stored text, so a text set before the page loads
 * still appears. Later messages wait in a first-in, first-out queue. The close item's action is
 * registered with the runtime at static initialisation, and it shows the next message or dismisses
 * the page.
 */
#include "web/KXContentViewController.h"

#include "config/HexColor.h"
#include "config/KXConfig.h"
#include "config/KXTools.h"
#include "base/Log.h"
#include "ui/Application.h"
#include "ui/NavigationController.h"
#include "ui/Runtime.h"

#include <algorithm>

namespace {

// Runs once at static initialisation. The first lambda lets the runtime send "rightButtonAction:"
// only to a KXContentViewController, and the second casts the target and calls the member; this is
// how the selector string given to the bar item in viewDidLoad reaches this class.
const bool actionsRegistered = [] {
    ui::Runtime::registerAction(
        "rightButtonAction:",
        [](ui::Object& object) { return dynamic_cast<KXContentViewController*>(&object) != nullptr; },
        [](ui::Object& target, ui::Object* sender) { dynamic_cast<KXContentViewController&>(target).rightButtonAction(sender); });
    return true;
}();

} // namespace

std::optional<std::string> KXContentViewController::messageTextFromPayload(const base::Json& userInfo)
{
    const base::Json& aps = base::json::member(userInfo, "aps");
    const base::Json& alert = base::json::member(aps, "alert");
    // Trace: for {"aps":{"alert":{"body":"Hi"}}} the alert itself gives no string, but it is an
    // object, so its body "Hi" is taken; a string "extras_content" under "aps" "extras" would then
    // replace it.
    std::optional<std::string> text = base::json::string(alert);
    if (!text && alert.is_object())
        text = base::json::string(base::json::member(alert, "body"));
    const base::Json& extras = base::json::member(aps, "extras");
    if (auto content = base::json::string(base::json::member(extras, "extras_content")))
        text = content;
    return text;
}

void KXContentViewController::setPushText(std::optional<std::string> text)
{
    // Optional comparison keeps nil and empty apart, so a change between them is still stored,
    // though both show as empty text; an equal text returns without touching the view.
    if (text == m_pushText)
        return;
    m_pushText = std::move(text);
    if (m_pushContentText)
        m_pushContentText->setText(m_pushText.value_or(""));
}

std::shared_ptr<ui::TextView> KXContentViewController::pushContentText()
{
    if (!m_pushContentText) {
        // The view starts below the bar height, and its height is clamped at zero, so a frame
        // shorter than the bar gives an empty view rather than a negative size.
        const double top = KXTools::barHeight();
        const ui::Rect bounds = view()->frame();
        // The text view ends at the bottom of the page, so the end of a long message can be
        // scrolled to.
        m_pushContentText = ui::TextView::make({ { 0, top }, { bounds.width(), std::max(0.0, bounds.height() - top) } });
        m_pushContentText->setBackgroundColor(ui::Color::white());
        m_pushContentText->setScrollEnabled(true);
        m_pushContentText->setEditable(false);
        m_pushContentText->setTextAlignment(ui::TextAlignment::Left);
        m_pushContentText->setTextColor(ui::Color::gray(1.0 / 3.0));
        m_pushContentText->setText(m_pushText.value_or(""));
    }
    return m_pushContentText;
}

void KXContentViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    auto& config = KXConfig::sharedInstance();

    // Title.
    setTitle(config.pageTitle());

    auto* navigation = navigationController();
    // Outside a navigation controller there is no bar, so the bar steps are skipped; the
    // application-wide status-bar style is still set.
    auto bar = navigation ? navigation->navigationBar() : nullptr;

    // Bar and status-bar style.
    const bool darkText = config.statusBarTextColorMode();
    if (bar)
        bar->setBarStyle(darkText ? ui::BarStyle::Default : ui::BarStyle::Black);
    ui::Application::shared().setStatusBarStyle(darkText ? ui::StatusBarStyle::Default : ui::StatusBarStyle::LightContent);

    // The navigation bar shown, in the configured colours or plain white.
    if (navigation) {
        navigation->setNavigationBarHidden(false);
        if (config.supportActionBar()) {
            bar->setBarTintColor(HexColor(config.actionBarColor()));
            bar->setTitleColor(HexColor(config.appTitleColor()));
            bar->setTintColor(HexColor(config.appTitleColor()));
        } else {
            bar->setBarTintColor(ui::Color::white());
            bar->setTitleColor(ui::Color::black());
            bar->setTintColor(ui::Color::black());
        }
        bar->setTranslucent(false);
    }

    view()->setBackgroundColor(ui::Color::white());

    navigationItem()->setRightBarButtonItem(ui::BarButtonItem::makeWithTitle("关闭", ui::BarButtonItem::Style::Done, weakFromThis(), "rightButtonAction:"));

    // The message text.
    view()->addSubview(pushContentText());
    pushContentText()->setText(m_pushText.value_or(""));
}

void KXContentViewController::queuePushText(std::optional<std::string> text)
{
    m_waitingPushTexts.push_back(std::move(text));
}

void KXContentViewController::rightButtonAction(ui::Object*)
{
    (void)actionsRegistered;
    // Front first, so messages show in the order queuePushText received them.
    if (!m_waitingPushTexts.empty()) {
        auto next = std::move(m_waitingPushTexts.front());
        m_waitingPushTexts.pop_front();
        setPushText(std::move(next));
        // Each message is read from its start.
        if (m_pushContentText)
            m_pushContentText->setContentOffset({ 0, 0 });
        return;
    }
    auto* navigation = navigationController();
    // Inside a navigation controller the controller itself is dismissed, taking its whole stack
    // with it; otherwise the page dismisses itself.
    ui::ViewController* closing = navigation ? static_cast<ui::ViewController*>(navigation) : this;
    closing->dismissViewController(true, [] { base::log("diss miss"); });
}
