/*
 * Runs a stack of view controllers under a navigation bar. The controller owns the bar and the
 * stack; push and pop change the stack, then showTopItem hands the top controller's navigation
 * item and the previous page's title to the bar, and layout places the bar under the status bar
 * and the top page's view below it. The bar rebuilds its item views whenever its item, the item's
 * buttons or the back title change, and lays them out from both edges inward. Appearance calls go
 * on only to the top controller.
 */
#include "ui/NavigationController.h"

#include "ui/Application.h"
#include "ui/GraphicsContext.h"
#include "ui/ScrollView.h"
#include "ui/TextView.h"

#include <algorithm>
#include <string_view>

namespace ui {

// The bar.

void NavigationBar::setItem(std::shared_ptr<NavigationItem> item)
{
    // Setting the same item again does nothing, so the views are not rebuilt.
    if (m_item == item)
        return;
    // The old item stops notifying this bar.
    if (m_item)
        m_item->setChangeObserver({});
    m_item = std::move(item);
    if (m_item) {
        // If the bar is not yet held by a shared_ptr the weak pointer is empty; shared records
        // which case holds, so the observer only bails out once a bar that was shared has been
        // destroyed.
        std::weak_ptr<View> weak = std::static_pointer_cast<View>(weak_from_this().lock());
        auto* self = this;
        bool shared = !weak.expired();
        m_item->setChangeObserver([weak, self, shared] {
            if (shared && weak.expired())
                return;
            static_cast<NavigationBar*>(self)->itemChanged();
        });
    }
    // Rebuilds even when the new item is null, which clears the item views.
    itemChanged();
}

// The bar's title is what it draws: at most what a text is laid out with, however long the
// page's title is. A title already cut from the same text is kept (and not logged again).
static std::string titleToDraw(const std::string& title, const std::string& drawn)
{
    // Titles within the layout limit are drawn whole.
    if (title.size() <= maximumLaidOutTextBytes)
        return title;
    constexpr std::string_view ellipsis = "…";
    // The drawn title is reused when it ends in the ellipsis and the text before the ellipsis
    // matches the start of the new title.
    if (drawn.ends_with(ellipsis) && title.compare(0, drawn.size() - ellipsis.size(), drawn, 0, drawn.size() - ellipsis.size()) == 0)
        return drawn;
    return textForLayout(title, "NavigationBar");
}

void NavigationBar::itemChanged()
{
    // With no item the previous title stays.
    if (m_item)
        m_title = titleToDraw(m_item->title(), m_title);
    // Last first: each view then comes off the top of the bar's subviews.
    for (auto it = m_itemViews.rbegin(); it != m_itemViews.rend(); ++it)
        (*it)->removeFromSuperview();
    m_itemViews.clear();
    // The back button is added first, ahead of the left and right item views.
    if (showsBackButton()) {
        addSubview(m_backButton);
        m_itemViews.push_back(m_backButton);
    }
    if (m_item) {
        // Left items, then right ones; an item with no bar view adds nothing.
        for (auto* list : { &m_item->leftBarButtonItems(), &m_item->rightBarButtonItems() }) {
            for (auto& item : *list) {
                if (auto view = item->barView()) {
                    addSubview(view);
                    m_itemViews.push_back(view);
                }
            }
        }
    }
    // Laying out at once gives the new views their frames before the next draw.
    setNeedsLayout();
    layoutIfNeeded();
    setNeedsDisplay();
}

void NavigationBar::setBackTitle(std::optional<std::string> title)
{
    m_backTitle = std::move(title);
    // Created on first use; an empty optional still sets an empty title, and showsBackButton then
    // keeps the button out.
    if (!m_backButton)
        m_backButton = std::make_shared<NavigationBackButton>();
    m_backButton->setTitle(textForLayout(m_backTitle.value_or(std::string()), "NavigationBar"));
    itemChanged();
}

void NavigationBar::setBackAction(std::function<void()> action)
{
    if (!m_backButton)
        m_backButton = std::make_shared<NavigationBackButton>();
    m_backButton->setAction(std::move(action));
}

bool NavigationBar::showsBackButton() const
{
    // Needs a back title, a button, an item, no left items of the item's own, and an item that
    // does not hide the back button.
    return m_backTitle && m_backButton && m_item && m_item->leftBarButtonItems().empty() && !m_item->hidesBackButton();
}

void NavigationBar::layoutSubviews()
{
    View::layoutSubviews();
    if (!m_item)
        return;
    // Left side runs from the margin rightward: back button, then left items in order. Right items
    // run from the right margin leftward, so the first right item ends up rightmost.
    double h = bounds().height();
    double x = margin;
    if (showsBackButton()) {
        const double w = m_backButton->intrinsicWidth();
        m_backButton->setFrame({ x, 0, w, h });
        x += w;
    }
    for (auto& item : m_item->leftBarButtonItems()) {
        double w = item->intrinsicWidth();
        if (auto view = item->barView()) {
            // A custom view keeps its own height, centred: with h 44 and a 30-high view, y is 7.
            double vh = item->customView() ? view->bounds().height() : h;
            view->setFrame({ x, (h - vh) / 2, w, vh });
        }
        x += w;
    }
    x = bounds().width() - margin;
    for (auto& item : m_item->rightBarButtonItems()) {
        double w = item->intrinsicWidth();
        x -= w;
        if (auto view = item->barView()) {
            double vh = item->customView() ? view->bounds().height() : h;
            view->setFrame({ x, (h - vh) / 2, w, vh });
        }
    }
}

namespace {

    class NavigationBarBackdrop final : public View {
    public:
        // Holds the bar weakly: the bar keeps the backdrop in m_statusBarBackdrop, and a strong
        // pointer back would keep both alive.
        explicit NavigationBarBackdrop(std::weak_ptr<const NavigationBar> bar)
            : m_bar(std::move(bar))
        {
            setUserInteractionEnabled(false);
        }

        void draw(GraphicsContext& context) const override
        {
            // Fills with the bar's own background, so the status-bar strip matches the bar.
            if (auto bar = m_bar.lock())
                context.fillRect(bounds(), barBackgroundColor(bar->barStyle(), bar->barTintColor(), bar->isTranslucent()));
        }

    private:
        std::weak_ptr<const NavigationBar> m_bar;
    };

} // namespace

std::shared_ptr<View> NavigationBar::statusBarBackdrop()
{
    if (!m_statusBarBackdrop)
        m_statusBarBackdrop = std::make_shared<NavigationBarBackdrop>(std::static_pointer_cast<const NavigationBar>(shared_from_this()));
    return m_statusBarBackdrop;
}

void NavigationBar::lookChanged()
{
    setNeedsDisplay();
    // The backdrop draws the bar's look, so it must redraw with it.
    if (m_statusBarBackdrop)
        m_statusBarBackdrop->setNeedsDisplay();
}

void NavigationBar::draw(GraphicsContext& context) const
{
    Rect b = bounds();
    context.fillRect(b, barBackgroundColor(m_barStyle, m_barTintColor, m_translucent));
    // The hairline under the bar.
    context.fillRect({ 0, b.height() - 0.5, b.width(), 0.5 }, Color::gray(0, 0.3));
    if (m_title.empty())
        return;
    // Without a set colour, the title is white on the black style and black otherwise.
    Color titleColor = m_titleColor.value_or(m_barStyle == BarStyle::Black ? Color::white() : Color::black());
    // The title keeps clear of the items on both sides.
    double left = margin, right = b.width() - margin;
    if (showsBackButton())
        left += m_backButton->intrinsicWidth();
    if (m_item) {
        for (auto& item : m_item->leftBarButtonItems())
            left += item->intrinsicWidth();
        for (auto& item : m_item->rightBarButtonItems())
            right -= item->intrinsicWidth();
    }
    // The larger side inset is used on both sides so the title stays centred in the bar: width
    // 320, left 100, right 260 gives inset 100 and a title 120 wide from x 100.
    double inset = std::max(left, b.width() - right);
    Rect titleRect { inset, 0, std::max(0.0, b.width() - 2 * inset), b.height() };
    context.drawText(m_title, titleRect, Font::boldSystemFont(17), titleColor, TextAlignment::Center);
}

// The controller.

NavigationController::NavigationController(std::shared_ptr<ViewController> root)
    : m_navigationBar(std::make_shared<NavigationBar>())
{
    // Tapping the back button pops with animation.
    m_navigationBar->setBackAction([this] { popViewController(true); });
    if (root) {
        // The root is stacked now; its view is added when loadView runs.
        root->setParent(this);
        m_stack.push_back(std::move(root));
    }
}

void NavigationController::loadView()
{
    ViewController::loadView();
    // The backdrop and then the bar go on top; the top page's view goes beneath them at index 0.
    m_view->addSubview(m_navigationBar->statusBarBackdrop());
    m_view->addSubview(m_navigationBar);
    if (auto top = topViewController()) {
        m_view->insertSubview(top->view(), 0);
        showTopItem();
    }
    layout();
}

void NavigationController::showTopItem()
{
    auto top = topViewController();
    if (!top)
        return;
    std::optional<std::string> backTitle;
    // The back title is the previous page's item title, or its controller title when that is
    // empty; with one page it stays empty and no back button shows.
    if (m_stack.size() >= 2) {
        auto& previous = m_stack[m_stack.size() - 2];
        backTitle = previous->navigationItem()->title().empty() ? previous->title() : previous->navigationItem()->title();
    }
    // Item first: setBackTitle rebuilds the bar's views with the new item.
    m_navigationBar->setItem(top->navigationItem());
    m_navigationBar->setBackTitle(std::move(backTitle));
}

bool NavigationController::keyDown(View::Key key)
{
    // Not under a page presented over this one.
    if (key != View::Key::Back || m_stack.size() < 2 || presentedViewController())
        return false;
    // Returning true tells the caller the key was used.
    popViewController(true);
    return true;
}

static NavigationController::ViewWillAppearImplementation& viewWillAppearImplementation()
{
    static NavigationController::ViewWillAppearImplementation implementation;
    return implementation;
}

NavigationController::ViewWillAppearImplementation NavigationController::exchangeViewWillAppear(ViewWillAppearImplementation replacement)
{
    auto& current = viewWillAppearImplementation();
    // With no hook installed, the returned function calls platformViewWillAppear, so a replacement
    // can always chain to the previous behaviour.
    ViewWillAppearImplementation previous = current ? current : [](NavigationController& controller, bool animated) { controller.platformViewWillAppear(animated); };
    current = std::move(replacement);
    return previous;
}

void NavigationController::viewWillAppear(bool animated)
{
    if (auto& implementation = viewWillAppearImplementation())
        implementation(*this, animated);
    else
        platformViewWillAppear(animated);
}

void NavigationController::platformViewWillAppear(bool animated)
{
    // Lays out before the top page begins to appear, so it appears in its final frame.
    layout();
    if (auto top = topViewController()) {
        showTopItem();
        top->beginAppearance(animated);
    }
}

void NavigationController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    if (auto top = topViewController())
        top->viewDidAppear(animated);
}

void NavigationController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    if (auto top = topViewController())
        top->viewWillDisappear(animated);
}

void NavigationController::viewWillLayoutSubviews()
{
    layout();
}

void NavigationController::setNavigationBarHidden(bool hidden, bool)
{
    // The animated flag is ignored; the bar shows or hides at once.
    m_navigationBar->setHidden(hidden);
    layout();
}

std::shared_ptr<ViewController> NavigationController::visibleViewController() const
{
    if (auto presented = presentedViewController())
        return presented;
    return topViewController();
}

bool NavigationController::runsUnderStatusBar(ViewController& controller)
{
    // The strip lies over the window's top. A page's view starts below it, unless the page
    // extends its layout to the top edge and lets the content of its scroll view run under the
    // status bar, without the inset that would keep it clear (its inset adjustment is never).
    constexpr unsigned topEdge = 1;
    // Only the view's direct subviews are asked for a content scroll view.
    if (!(controller.edgesForExtendedLayout() & topEdge))
        return false;
    for (auto& subview : controller.view()->subviews()) {
        if (auto* scroll = subview->contentScrollView(); scroll && scroll->contentInsetAdjustmentBehavior() == ScrollViewContentInsetAdjustment::Never)
            return true;
    }
    return false;
}

void NavigationController::layout()
{
    // Before the view is loaded there is nothing to place.
    if (!m_view)
        return;
    Rect bounds = m_view->bounds();
    double statusBar = Application::shared().statusBarFrameHeight();
    m_navigationBar->setFrame({ 0, statusBar, bounds.width(), NavigationBar::height });
    auto backdrop = m_navigationBar->statusBarBackdrop();
    backdrop->setFrame({ 0, 0, bounds.width(), statusBar });
    // The strip is hidden with the bar, and when there is no status bar height.
    backdrop->setHidden(m_navigationBar->isHidden() || statusBar <= 0);
    auto controller = topViewController();
    // With a status bar of 20 and a bar height of 44 the page starts at 64, and its height is the
    // rest, never below 0.
    double top = m_navigationBar->isHidden() ? statusBar : statusBar + NavigationBar::height;
    if (m_navigationBar->isHidden() && controller && runsUnderStatusBar(*controller))
        top = 0;
    if (controller)
        controller->view()->setFrame({ 0, top, bounds.width(), std::max(0.0, bounds.height() - top) });
}

static constexpr double pushDuration = 0.3;

void NavigationController::pushViewController(std::shared_ptr<ViewController> controller, bool animated)
{
    // A null controller, or one already on the stack, is ignored.
    if (!controller || std::find(m_stack.begin(), m_stack.end(), controller) != m_stack.end())
        return;
    auto previous = topViewController();
    controller->setParent(this);
    m_stack.push_back(controller);
    // Without a loaded view the controller is only stacked; loadView shows it later.
    if (!m_view)
        return;
    auto view = controller->view();
    // Inserted below the last subview, which loadView made the bar, so the bar stays on top.
    m_view->insertSubview(view, m_view->subviews().size() - 1);
    layout();
    showTopItem();
    // The old page is told it will disappear before the new one begins to appear; the did-calls
    // come in finish.
    if (previous)
        previous->viewWillDisappear(animated);
    controller->beginAppearance(animated);
    // Weak captures: finish keeps neither page alive. The old page's view is hidden once covered.
    auto finish = [weakPrevious = std::weak_ptr<ViewController>(previous), weak = std::weak_ptr<ViewController>(controller), animated](bool) {
        if (auto old = weakPrevious.lock()) {
            old->view()->setHidden(true);
            old->viewDidDisappear(animated);
        }
        if (auto pushed = weak.lock())
            pushed->viewDidAppear(animated);
    };
    // Animates only on screen: the view starts one width to the right and slides into place.
    if (animated && m_view->window()) {
        Point center = view->center();
        view->setCenter({ center.x + m_view->bounds().width(), center.y });
        View::animateWithDuration(
            pushDuration, [&] { view->setCenter(center); }, finish);
    } else {
        finish(true);
    }
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated)
{
    // The root is never popped; nullptr comes back instead.
    if (m_stack.size() < 2)
        return nullptr;
    auto popped = m_stack.back();
    m_stack.pop_back();
    auto top = topViewController();
    popped->viewWillDisappear(animated);
    // Unhides the view that push hid when it was covered.
    top->view()->setHidden(false);
    showTopItem();
    layout();
    top->beginAppearance(animated);
    // Strong captures keep both pages alive until the slide ends; only then is the popped view
    // removed and unparented.
    auto finish = [popped, top, animated](bool) {
        popped->view()->removeFromSuperview();
        popped->setParent(nullptr);
        popped->viewDidDisappear(animated);
        top->viewDidAppear(animated);
    };
    if (animated && m_view && m_view->window()) {
        auto view = popped->view();
        Point center = view->center();
        // The popped view slides one width to the right, off the bar's page.
        View::animateWithDuration(
            pushDuration, [&] { view->setCenter({ center.x + m_view->bounds().width(), center.y }); }, finish);
    } else {
        finish(true);
    }
    return popped;
}

void NavigationController::titleDidChange(ViewController& controller)
{
    // Only the top page's title reaches the bar, cut the same way as an item's title.
    if (topViewController().get() == &controller)
        m_navigationBar->setTitle(titleToDraw(controller.title(), m_navigationBar->title()));
}

std::vector<ViewController*> NavigationController::transitionChildren()
{
    // Transitions concern only the top page, never the pages under it.
    if (auto top = topViewController())
        return { top.get() };
    return {};
}

} // namespace ui
