// The chrome's bars: the navigation-bar items, the bottom tool bar and its hiding in landscape,
// the side-menu buttons and the two items built on request.
#include "web/KXPageChrome.h"

#include "config/HexColor.h"
#include "config/KXConfig.h"
#include "config/KXTools.h"
#include "base/Log.h"
#include "chrome/KXRightMenuView.h"
#include "chrome/KXToolBarButton.h"
#include "chrome/PQMLateralSpreadsMenu.h"
#include "ui/AlertView.h"
#include "ui/BarButtonItem.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/LayoutConstraint.h"
#include "ui/NavigationController.h"
#include "ui/Toolbar.h"

#include <functional>
#include <string_view>
#include <utility>

namespace {

// Where bar icons are drawn: a navigation-bar item is as wide as its icon and draws it no higher
// than the bar; a tool-bar button stacks it above its text within its own square.
constexpr ui::Size navigationBarIconSize { 1 << 16, ui::NavigationBar::height };
constexpr ui::Size toolBarIconSize { 55, 55 };

// The bundle image "AssetsBundle.bundle/<icon>", looked up among the bundle's images by name
// (the lookup itself never leaves the bundle), decoded on a worker no larger than it is drawn
// and handed to `show` when it is ready: an icon of any size never holds the main thread, and
// the item takes its width once its icon is there. A name that is no text finds nothing; a name
// without an image is a mistake of the bundle, said once, when the bar is built.
void showIcon(const base::Json& icon, ui::Size drawnSize, std::string_view bar, std::function<void(std::shared_ptr<ui::Image>)> show)
{
    auto name = base::json::stringOr(icon);
    if (name.empty())
        return;
    if (!ui::Image::imageNamed("AssetsBundle.bundle/" + name, drawnSize, std::move(show)))
        base::log(std::string(bar) + ": the icon \"" + name + "\" has no image AssetsBundle.bundle/" + name + " in the bundle; the item shows none");
}

constexpr std::string_view barName(ActionPlace side)
{
    return side == ActionPlace::LeftBar ? "left navigation bar" : side == ActionPlace::RightBar ? "right navigation bar" : "tool bar";
}

// The items of one side of the navigation bar, in array order: an item for each entry whose
// action the side accepts, none for the others (which the log names).
std::vector<std::shared_ptr<ui::BarButtonItem>> barItems(const ActionVocabulary<KXPageChrome>& vocabulary, ui::ViewController& page, const base::Json& entries, ActionPlace side)
{
    std::vector<std::shared_ptr<ui::BarButtonItem>> items;
    for (const auto& entry : entries) {
        auto text = base::json::string(base::json::member(entry, "action"));
        if (!text)
            continue;
        auto* row = vocabulary.row(*text, side);
        if (!row) {
            base::log(std::string(barName(side)) + ": the action \"" + *text + "\" is not one this bar takes; no item");
            continue;
        }
        auto item = ui::BarButtonItem::makeWithImage(nullptr, ui::BarButtonItem::Style::Plain, page.weakFromThis(), std::string(row->selector));
        showIcon(base::json::member(entry, "icon"), navigationBarIconSize, barName(side), [weakItem = std::weak_ptr(item)](std::shared_ptr<ui::Image> image) {
            if (auto item = weakItem.lock())
                item->setImage(std::move(image));
        });
        items.push_back(std::move(item));
    }
    return items;
}

} // namespace

void KXPageChrome::addNavigationBarItems()
{
    auto& config = KXConfig::sharedInstance();
    if (!config.supportActionBar())
        return;
    if (base::json::count(config.leftNavMenu()) > 0)
        m_page.navigationItem()->setLeftBarButtonItems(barItems(m_vocabulary, m_page, config.leftNavMenu(), ActionPlace::LeftBar));
    if (base::json::count(config.rightNavMenu()) > 0)
        m_page.navigationItem()->setRightBarButtonItems(barItems(m_vocabulary, m_page, config.rightNavMenu(), ActionPlace::RightBar));
}

std::shared_ptr<ui::Toolbar> KXPageChrome::kxWebViewToolBar()
{
    auto& config = KXConfig::sharedInstance();
    if (!config.hasToolBarItems())
        return nullptr;
    const base::Json& menu = config.bottomMenu();
    if (m_kxWebViewToolBar)
        return m_kxWebViewToolBar;

    auto toolbar = ui::Toolbar::make();
    toolbar->setBarStyle(ui::BarStyle::Default);
    toolbar->setTranslucent(false);
    toolbar->setBarTintColor(HexColor(config.menuBackgroundColor()));
    toolbar->setTintColor(HexColor(config.menuTextColor()));

    std::vector<std::shared_ptr<ui::BarButtonItem>> items;
    for (std::size_t index = 0; index < menu.size(); ++index) {
        const base::Json& item = menu[index];
        // A word of the vocabulary this bar has no handler for becomes an address to load.
        const std::string action = base::json::stringOr(base::json::member(item, "action"));
        if (action.starts_with("@") && !m_vocabulary.isSystemBrowserAction(action) && !m_vocabulary.row(action, ActionPlace::ToolBar))
            base::log("tool bar: the action \"" + action + "\" is not one this bar takes; the button loads it as an address");
        ui::ButtonFactory::Spec spec;
        spec.frame = { 0, 0, 55, 55 };
        spec.title = base::json::stringOr(base::json::member(item, "text"));
        spec.titleColor = HexColor(config.menuTextColor());
        spec.titleFont = ui::Font::systemFont(10);
        spec.spacing = 2;
        spec.imagePosition = ui::Button::ImagePosition::Top;
        spec.cornerType = 0;
        spec.cornerRadius = 0;
        spec.target = m_page.weakFromThis();
        spec.action = selStringForLink(base::json::member(item, "action"));
        // The tool-bar button stacks the icon above the text.
        auto button = ui::ButtonFactory::makeButton(spec, std::make_shared<KXToolBarButton>());
        showIcon(base::json::member(item, "icon"), toolBarIconSize, barName(ActionPlace::ToolBar), [weakButton = std::weak_ptr(button)](std::shared_ptr<ui::Image> image) {
            if (auto button = weakButton.lock()) {
                button->setImage(image, ui::ControlStateNormal);
                button->setImage(image, ui::ControlStateSelected);
                button->setNeedsLayout();
            }
        });
        button->setTag(static_cast<int>(index));
        items.push_back(ui::BarButtonItem::makeWithCustomView(button));
        if (index + 1 < menu.size())
            items.push_back(ui::BarButtonItem::flexibleSpace(m_page.weakFromThis()));
    }
    toolbar->setItems(std::move(items), true);
    m_kxWebViewToolBar = toolbar;
    return toolbar;
}

void KXPageChrome::hideToolbar(bool hidden)
{
    // Without a placed tool bar there is nothing to move; a web view the chrome did not pin keeps
    // its frame.
    if (!showsToolbar() || !m_toolbarBottomConstraint)
        return;
    const double height = KXTools::barHeight();
    auto pageView = m_page.view();
    // The engine draws the whole page again at every size the web view takes, which at every step
    // of the slide held the main thread past a frame. So the web view does not follow the bar: it
    // takes the whole height before the bar slides out (the bar, above it, uncovers the page) and
    // gives the bar's height back once the bar has slid in over it.
    if (hidden && m_webviewBottomConstraint) {
        m_webviewBottomConstraint->setConstant(0);
        pageView->layoutIfNeeded();
    }
    m_toolbarBottomConstraint->setConstant(hidden ? height : 0);
    std::function<void(bool)> completion;
    if (!hidden && m_webviewBottomConstraint) {
        completion = [weakChrome = weak_from_this(), height](bool) {
            auto chrome = weakChrome.lock();
            // Hidden again meanwhile: the web view keeps the whole height.
            if (!chrome || chrome->m_toolbarBottomConstraint->constant() != 0)
                return;
            chrome->m_webviewBottomConstraint->setConstant(-height);
            chrome->m_page.view()->layoutIfNeeded();
        };
    }
    ui::View::animateWithDuration(0.25, [pageView] { pageView->layoutIfNeeded(); }, std::move(completion));
}

namespace {

// An "@sideBar" item with no side-menu content tells the user to configure it.
bool sideBarIsEmpty(ui::ViewController& page)
{
    if (KXConfig::sharedInstance().hasSideBarItems())
        return false;
    ui::AlertView::make("提示", "当前侧边栏未配置任何内容,请在侧边栏插件中进行配置", std::dynamic_pointer_cast<ui::AlertViewDelegate>(page.sharedFromThis()), "OK")->show();
    return true;
}

} // namespace

void KXPageChrome::kxSideBarItemClicked(ui::Object*)
{
    if (sideBarIsEmpty(m_page))
        return;
    if (m_sideSlipView)
        m_sideSlipView->switchMenu();
}

void KXPageChrome::kxRightSideBarItemClicked(ui::Object*)
{
    if (sideBarIsEmpty(m_page))
        return;
    if (m_rightMenuView)
        m_rightMenuView->switchMenu();
}

std::shared_ptr<ui::BarButtonItem> KXPageChrome::kxLeftBarItem()
{
    if (!m_kxLeftBarItem)
        m_kxLeftBarItem = ui::BarButtonItem::makeWithImage(ui::Image::imageNamed("NavBack"), ui::BarButtonItem::Style::Plain, m_page.weakFromThis(), "kxNavBackBarItemClicked:");
    return m_kxLeftBarItem;
}

std::shared_ptr<ui::BarButtonItem> KXPageChrome::kxRightBarItem()
{
    if (!m_kxRightBarItem)
        m_kxRightBarItem = ui::BarButtonItem::makeWithSystemItem(ui::BarButtonItem::SystemItem::Refresh, m_page.weakFromThis(), "kxRightBarItemClicked:");
    return m_kxRightBarItem;
}
