// Controllers: modal presentation, navigation stack, and the window's size transition with
// its coordinator.
#include "UiTestSupport.h"
#include "common/CaseName.h"

#include "ui/Application.h"
#include "ui/Device.h"
#include "ui/ImageContext.h"
#include "ui/NavigationController.h"
#include "ui/WhenKeyWindow.h"
#include "ui/Window.h"

#include <cmath>
#include <functional>
#include <numbers>

using namespace ui;
using uitest::UiTest;

namespace {

// Test controller that writes each life-cycle callback to a shared log as "name.event". During a
// size transition it also stores the coordinator's target transform and registers alongside and
// completion blocks that log as well.
class RecordingController : public ViewController {
public:
    // The log is not owned: it must outlive the controller, and here it is always the fixture's
    // `log`.
    explicit RecordingController(std::vector<std::string>* log, std::string name)
        : m_log(log)
        , m_name(std::move(name))
    {
    }
    void viewDidLoad() override { add("viewDidLoad"); }
    void viewWillAppear(bool) override { add("viewWillAppear"); }
    void viewDidAppear(bool) override { add("viewDidAppear"); }
    void viewWillDisappear(bool) override { add("viewWillDisappear"); }
    void viewDidDisappear(bool) override { add("viewDidDisappear"); }
    void viewWillTransitionToSize(Size size, TransitionCoordinator& coordinator) override
    {
        // Calls the base implementation before recording anything.
        ViewController::viewWillTransitionToSize(size, coordinator);
        add("transition");
        target = coordinator.targetTransform();
        coordinator.animateAlongsideTransition([this] {
            add("alongside");
            // Records whether the alongside block ran while View was capturing animations.
            inAnimation = View::isCapturingAnimation(); }, [this] { add("completion"); });
    }

    // Target transform from the last transition; WindowTransition reads its angle and column
    // length.
    AffineTransform target;
    bool inAnimation { false };

private:
    void add(const std::string& what) { m_log->push_back(m_name + "." + what); }
    std::vector<std::string>* m_log;
    std::string m_name;
};

// Sets the device profile and main screen to 375 × 667 and makes a full-screen window. Tests may
// change the main screen size, so TearDown puts it back before the base teardown.
class Controllers : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        DeviceProfile profile;
        profile.screenSize = { 375, 667 };
        Device::setCurrent(profile);
        Screen::setMainSize({ 375, 667 });
        window = Window::make({ 0, 0, 375, 667 });
    }
    void TearDown() override
    {
        Screen::setMainSize({ 375, 667 });
        UiTest::TearDown();
    }

    std::shared_ptr<Window> window;
    std::vector<std::string> log;
};

// An animated modal presentation sets the presenter links at once and puts the modal view over the
// whole window, but the completion waits for the 0.31 s animation. Dismissal clears the link at
// once and removes the view after its animation. The modal's own callbacks must arrive in full
// life-cycle order.
TEST_F(Controllers, PresentOverTheWindowThenDismiss)
{
    auto root = std::make_shared<RecordingController>(&log, "root");
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    auto modal = std::make_shared<RecordingController>(&log, "modal");
    bool presented = false;
    root->presentViewController(modal, true, [&] { presented = true; });
    EXPECT_EQ(root->presentedViewController(), modal);
    EXPECT_EQ(modal->presentingViewController(), root.get());
    EXPECT_EQ(modal->view()->superview().get(), window.get());
    EXPECT_EQ(modal->view()->frame(), window->bounds());
    EXPECT_FALSE(presented);
    loop->advance(0.31);
    EXPECT_TRUE(presented);
    // After presentation the progress overlay must still be the window's last subview, above the
    // modal view.
    EXPECT_EQ(window->subviews().back().get(), window->progressOverlayView().get()) << "the overlay stays on top";

    // A second presentation on a presenting controller is refused.
    auto other = std::make_shared<RecordingController>(&log, "other");
    bool otherShown = false;
    root->presentViewController(other, false, [&] { otherShown = true; });
    EXPECT_EQ(root->presentedViewController(), modal);
    EXPECT_FALSE(otherShown);

    bool dismissed = false;
    modal->dismissViewController(true, [&] { dismissed = true; });
    // The link is cleared before the dismissal animation ends.
    EXPECT_EQ(root->presentedViewController(), nullptr);
    loop->advance(0.31);
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(modal->view()->superview(), nullptr);
    std::vector<std::string> modalLog;
    for (auto& entry : log) {
        // rfind with position 0 matches only at the start, so this keeps the entries whose prefix
        // is "modal.".
        if (entry.rfind("modal.", 0) == 0)
            modalLog.push_back(entry);
    }
    EXPECT_EQ(modalLog, (std::vector<std::string> { "modal.viewDidLoad", "modal.viewWillAppear", "modal.viewDidAppear", "modal.viewWillDisappear", "modal.viewDidDisappear" }));
}

// Non-animated push and pop. The bar title follows the top controller. The pushed view fills below
// the 20-point status strip and 44-point bar: y = 64 and height = 667 − 64 = 603.
TEST_F(Controllers, PushAndPopDriveTheLifeCycle)
{
    auto root = std::make_shared<RecordingController>(&log, "root");
    auto navigation = NavigationController::make(root);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    root->setTitle("Home");
    EXPECT_EQ(navigation->navigationBar()->title(), "Home");
    auto next = std::make_shared<RecordingController>(&log, "next");
    next->setTitle("Next");
    log.clear();
    navigation->pushViewController(next, false);
    EXPECT_EQ(navigation->topViewController(), next);
    EXPECT_EQ(navigation->navigationBar()->title(), "Next");
    EXPECT_EQ(next->navigationController(), navigation.get());
    EXPECT_EQ(next->view()->frame(), Rect(0, 64, 375, 603));
    navigation->popViewController(false);
    EXPECT_EQ(navigation->topViewController(), root);
    EXPECT_EQ(navigation->navigationBar()->title(), "Home");
    // Each transition loads the incoming view first, then interleaves will-callbacks (outgoing,
    // then incoming) and did-callbacks in the same order.
    EXPECT_EQ(log, (std::vector<std::string> { "next.viewDidLoad", "root.viewWillDisappear", "next.viewWillAppear", "root.viewDidDisappear", "next.viewDidAppear", "next.viewWillDisappear", "root.viewWillAppear", "next.viewDidDisappear", "root.viewDidAppear" }));

    // The root stays: popping it does nothing and returns nothing.
    log.clear();
    // Popping the root returns nullptr and leaves one controller on the stack with its view still
    // attached. It produces no life-cycle calls.
    EXPECT_EQ(navigation->popViewController(false), nullptr);
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_EQ(navigation->topViewController(), root);
    EXPECT_NE(root->view()->superview(), nullptr);
    EXPECT_TRUE(log.empty());
}

// After layout, three right items of growing title length line up from the bar's right margin
// leftwards. Each is a child of the bar, is as wide as its intrinsic width, and stays right of the
// left margin.
TEST_F(Controllers, RightItemsLineUpFromTheRightEdgeInsideTheBar)
{
    auto root = std::make_shared<ViewController>();
    auto navigation = NavigationController::make(root);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    std::vector<std::shared_ptr<BarButtonItem>> items {
        BarButtonItem::makeWithTitle("一", BarButtonItem::Style::Plain, {}, "first:"),
        BarButtonItem::makeWithTitle("二二", BarButtonItem::Style::Plain, {}, "second:"),
        BarButtonItem::makeWithTitle("三三三", BarButtonItem::Style::Plain, {}, "third:"),
    };
    root->navigationItem()->setRightBarButtonItems(items);
    auto bar = navigation->navigationBar();
    bar->layoutIfNeeded();

    // The first item at the right margin, each next one just left of the one before.
    double right = bar->bounds().width() - NavigationBar::margin;
    for (auto& item : items) {
        auto view = item->barView();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->superview().get(), bar.get());
        const Rect frame = view->frame();
        EXPECT_DOUBLE_EQ(frame.maxX(), right) << item->title();
        EXPECT_DOUBLE_EQ(frame.width(), item->intrinsicWidth()) << item->title();
        EXPECT_GE(frame.x(), NavigationBar::margin) << item->title();
        // The next item's right edge is this item's left edge.
        right = frame.x();
    }
}

// Ways of leaving a pushed page: a tap on the bar's back item, or the desktop's Back key.
struct LeaveCase {
    const char* name;
    // Performs the leaving action against the window and its navigation bar.
    std::function<void(Window&, NavigationBar&)> leave;
};

class LeavingAPushedPage : public Controllers, public testing::WithParamInterface<LeaveCase> { };

// On the root the bar shows no back item and the Back key is not handled. After an animated push
// the back item shows the previous title at the left margin, wider than its arrow. Either way of
// leaving pops back and removes the back item from the bar.
TEST_P(LeavingAPushedPage, ReturnsToThePageBelow)
{
    auto root = std::make_shared<ViewController>();
    auto navigation = NavigationController::make(root);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    root->setTitle("Home");
    auto bar = navigation->navigationBar();
    EXPECT_FALSE(bar->showsBackButton()) << "the root has no back item";
    EXPECT_FALSE(window->handleKey(View::Key::Back));

    auto pushed = std::make_shared<ViewController>();
    pushed->setTitle("扫一扫");
    pushed->navigationItem()->setRightBarButtonItem(BarButtonItem::makeWithTitle("相册", BarButtonItem::Style::Plain, {}, "openLibary"));
    navigation->pushViewController(pushed, true);
    // 0.31 s lets the animated push finish before the back item is examined.
    loop->advance(0.31);
    ASSERT_TRUE(bar->showsBackButton());
    auto back = bar->backButton();
    EXPECT_EQ(back->superview().get(), bar.get());
    EXPECT_EQ(back->title(), "Home") << "the previous page's title";
    EXPECT_EQ(back->frame().x(), NavigationBar::margin);
    EXPECT_GT(back->frame().width(), NavigationBackButton::arrowWidth);

    GetParam().leave(*window, *bar);
    loop->advance(0.31);
    EXPECT_EQ(navigation->topViewController(), root);
    EXPECT_EQ(pushed->view()->superview(), nullptr);
    EXPECT_FALSE(bar->showsBackButton());
    EXPECT_EQ(back->superview(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Ways, LeavingAPushedPage,
    testing::Values(LeaveCase { "TapOnTheBackItem", [](Window& window, NavigationBar& bar) {
                                   // Taps the back item's centre, converted to window coordinates.
                                   // Began must be handled; Ended completes the tap.
                                   const Point p = bar.backButton()->convertToWindow(bar.backButton()->bounds().center());
                                   EXPECT_TRUE(window.handlePointer(TouchPhase::Began, p));
                                   window.handlePointer(TouchPhase::Ended, p); } },
        LeaveCase { "BackKey", [](Window& window, NavigationBar&) { EXPECT_TRUE(window.handleKey(View::Key::Back)); } }),
    testsupport::CaseName());

// A pushed page with its own left item, or one that hides the back item, shows no back item. The
// Back key still returns true and pops.
TEST_F(Controllers, APageWithItsOwnLeftItemOrHidingTheBackItemGetsNone)
{
    auto root = std::make_shared<ViewController>();
    auto navigation = NavigationController::make(root);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    auto own = std::make_shared<ViewController>();
    own->navigationItem()->setLeftBarButtonItem(BarButtonItem::makeWithTitle("关闭", BarButtonItem::Style::Plain, {}, "close:"));
    navigation->pushViewController(own, false);
    EXPECT_FALSE(navigation->navigationBar()->showsBackButton());
    navigation->popViewController(false);
    auto hiding = std::make_shared<ViewController>();
    hiding->navigationItem()->setHidesBackButton(true);
    navigation->pushViewController(hiding, false);
    EXPECT_FALSE(navigation->navigationBar()->showsBackButton());
    EXPECT_TRUE(window->handleKey(View::Key::Back)) << "the key still goes back";
    EXPECT_EQ(navigation->topViewController(), root);
}

struct TurnCase {
    Size from;
    Size to;
    // Expected angle, read from the target transform with atan2(b, a).
    double angle; // of the coordinator's target transform
};

// Builds names such as "375x667_to_667x375" from the sizes truncated to integers.
std::string caseName(const TurnCase& c)
{
    return std::to_string(int(c.from.width)) + "x" + std::to_string(int(c.from.height)) + "_to_" + std::to_string(int(c.to.width)) + "x" + std::to_string(int(c.to.height));
}

class WindowTransition : public Controllers, public testing::WithParamInterface<TurnCase> { };

// transitionToSize applies the new size to the screen, window, navigation view and page before
// returning, and runs the alongside block right away inside animation capture. The target
// transform is a pure turn (unit column length). The completion block runs only after
// transitionDuration.
TEST_P(WindowTransition, CoordinatorGivesTheTurnAndRunsBlocks)
{
    Screen::setMainSize(GetParam().from);
    window->setFrame({ 0, 0, GetParam().from.width, GetParam().from.height });
    auto page = std::make_shared<RecordingController>(&log, "page");
    auto navigation = NavigationController::make(page);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    log.clear();
    window->transitionToSize(GetParam().to);
    EXPECT_EQ(Screen::mainBounds().size, GetParam().to);
    EXPECT_EQ(window->bounds().size, GetParam().to);
    EXPECT_EQ(navigation->view()->bounds().size, GetParam().to);
    EXPECT_EQ(page->view()->bounds().width(), GetParam().to.width) << "laid out at the new size";
    EXPECT_NEAR(std::atan2(page->target.b, page->target.a), GetParam().angle, 1e-12);
    EXPECT_NEAR(std::hypot(page->target.a, page->target.b), 1, 1e-12);
    EXPECT_TRUE(page->inAnimation) << "alongside blocks run inside the transition's animation";
    EXPECT_EQ(log, (std::vector<std::string> { "page.transition", "page.alongside" }));
    loop->advance(Window::transitionDuration + 0.01);
    EXPECT_EQ(log, (std::vector<std::string> { "page.transition", "page.alongside", "page.completion" }));
}

// Portrait to landscape turns by −π/2, landscape to portrait by π/2, and a larger portrait size by
// 0.
INSTANTIATE_TEST_SUITE_P(Turns, WindowTransition, testing::Values(TurnCase { { 375, 667 }, { 667, 375 }, -std::numbers::pi / 2 }, TurnCase { { 667, 375 }, { 375, 667 }, std::numbers::pi / 2 }, TurnCase { { 375, 667 }, { 414, 736 }, 0 }), testsupport::CaseName());

// A coordinator built by hand with target rotation(−π/2) over 0.3 s. The alongside block sets the
// angle to 0.0001 + π/2 + 0. At 0.15 s it is already past 0.1. At 0.35 s the completion has
// rounded cos ≈ 0 and sin ≈ 1, leaving exactly {0, 1, −1, 0}.
TEST_F(Controllers, OverlayTurnedAlongsideEndsUpright)
{
    // The page's own steps: alongside, rotation.z := (0.0001 - angle) + current; on completion
    // the transform's a, b, c, d are rounded.
    auto page = std::make_shared<ViewController>();
    auto navigation = NavigationController::make(page);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    auto overlay = View::make({ 0, 0, 375, 667 });
    navigation->view()->addSubview(overlay);
    SizeTransitionCoordinator coordinator(AffineTransform::rotation(-std::numbers::pi / 2), 0.3);
    coordinator.animateAlongsideTransition([&] {
        float angle = static_cast<float>(std::atan2(coordinator.targetTransform().b, coordinator.targetTransform().a));
        overlay->setLayerValueForKeyPath((0.0001 - angle) + static_cast<float>(overlay->layerValueForKeyPath("transform.rotation.z")), "transform.rotation.z"); }, [&] {
        auto t = overlay->transform();
        overlay->setTransform({ std::round(t.a), std::round(t.b), std::round(t.c), std::round(t.d), t.tx, t.ty }); });
    // No window transition drives this coordinator, so run() is called by hand.
    coordinator.run();
    loop->advance(0.15);
    EXPECT_GT(overlay->layerValueForKeyPath("transform.rotation.z"), 0.1);
    loop->advance(0.2);
    EXPECT_EQ(overlay->transform(), (AffineTransform { 0, 1, -1, 0, 0, 0 }));
}

} // namespace

namespace {

// The navigation bar sits at y 20 below the status strip and moves to y 0 when the strip is
// hidden. The page then starts at 44 with height 667 − 44 = 623. runPending lets the status change
// take effect.
TEST_F(Controllers, StatusBarChangeMovesTheNavigationBar)
{
    auto page = std::make_shared<ViewController>();
    auto navigation = NavigationController::make(page);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    EXPECT_EQ(navigation->navigationBar()->frame().y(), 20);
    Application::shared().setStatusBarHidden(true);
    loop->runPending();
    EXPECT_EQ(navigation->navigationBar()->frame().y(), 0);
    EXPECT_EQ(page->view()->frame(), Rect(0, 44, 375, 623));
    Application::shared().setStatusBarHidden(false);
    loop->runPending();
    EXPECT_EQ(navigation->navigationBar()->frame().y(), 20);
}

// Under a status-bar strip without a colour of its own lies the bar's colour, not the window's
// white: the strip's clock then reads against the bar as it does on the bar.
TEST_F(Controllers, TheBarsColourReachesUpUnderTheStatusBar)
{
    auto page = std::make_shared<ViewController>();
    auto navigation = NavigationController::make(page);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    auto bar = navigation->navigationBar();
    // Opaque colour with channels 0x20, 0x60, 0xC0, which the pixel check below expects as
    // 0xff2060c0 (alpha in the top byte).
    bar->setBarTintColor(Color { 0x20 / 255.0, 0x60 / 255.0, 0xC0 / 255.0, 1 });
    bar->setTranslucent(false);
    // The backdrop is a child of the navigation controller's view and covers the 20-point strip at
    // the window's top.
    auto backdrop = bar->statusBarBackdrop();
    EXPECT_EQ(backdrop->superview().get(), navigation->view().get());
    EXPECT_EQ(backdrop->frameInWindow(), Rect(0, 0, 375, 20));
    EXPECT_FALSE(backdrop->isHidden());
    ImageContext context({ 375, 20 }, true, 1);
    context.renderView(*backdrop);
    auto image = context.image();
    // Index 10 × width + 10 is the pixel at row 10, column 10, well inside the strip.
    EXPECT_EQ(image->pixels()[10 * static_cast<size_t>(image->pixelWidth()) + 10], 0xff2060c0u);

    // The backdrop is hidden when the bar is hidden or the status strip is hidden, and shown again
    // when both return.
    navigation->setNavigationBarHidden(true);
    EXPECT_TRUE(backdrop->isHidden()) << "no bar, nothing of it under the strip";
    navigation->setNavigationBarHidden(false);
    EXPECT_FALSE(backdrop->isHidden());
    Application::shared().setStatusBarHidden(true);
    loop->runPending();
    EXPECT_TRUE(backdrop->isHidden()) << "no strip, nothing under it";
    // Application::shared() outlives the test, so the strip is shown again before the test ends.
    Application::shared().setStatusBarHidden(false);
    loop->runPending();
}

} // namespace

#include "ui/LayoutConstraint.h"
#include "ui/Toolbar.h"

namespace {

// A page shaped like the base page: web content above a pinned tool bar, an overlay on the
// navigation controller's view kept centred and upright, the tool bar hidden in landscape.
class ChromePage : public ViewController {
public:
    // Pins the web view to the top and sides, with its bottom 44 above the superview's bottom. It
    // pins a 44-high toolbar flush to the bottom. Each .back() keeps the last constraint the block
    // returned, which hideToolbar then changes.
    void viewDidLoad() override
    {
        web = std::make_shared<uitest::ContentView>();
        view()->addSubview(web);
        webBottom = web->makeConstraints([](ConstraintMaker& make) {
                           make.top().left().right().equalToSuperview();
                           make.bottom().equalToSuperview().offset(-44);
                       })
                        .back();
        toolbar = Toolbar::make();
        view()->addSubview(toolbar);
        toolbarBottom = toolbar->makeConstraints([](ConstraintMaker& make) {
                                   make.left().right().equalToSuperview();
                                   make.height().equalTo(44);
                                   make.bottom().equalToSuperview().offset(0);
                               })
                            .back();
    }
    // Keeps the overlay centred on the navigation view's bounds at each layout. It does nothing
    // until the test assigns an overlay or while there is no navigation controller.
    void viewWillLayoutSubviews() override
    {
        if (overlay && navigationController())
            overlay->setCenter(navigationController()->view()->bounds().center());
    }
    // The alongside block turns the overlay against the target turn from its current angle. The
    // completion rounds the turned entries to whole numbers and hides the toolbar when the new
    // size is wider than tall.
    void viewWillTransitionToSize(Size size, TransitionCoordinator& coordinator) override
    {
        ViewController::viewWillTransitionToSize(size, coordinator);
        coordinator.animateAlongsideTransition([this, &coordinator] {
            float angle = static_cast<float>(std::atan2(coordinator.targetTransform().b, coordinator.targetTransform().a));
            overlay->setLayerValueForKeyPath((0.0001 - angle) + static_cast<float>(overlay->layerValueForKeyPath("transform.rotation.z")), "transform.rotation.z"); }, [this, size] {
            auto t = overlay->transform();
            overlay->setTransform({ std::round(t.a), std::round(t.b), std::round(t.c), std::round(t.d), t.tx, t.ty });
            hideToolbar(size.width > size.height); });
    }
    // Hiding drops the web view's bottom to the edge and moves the toolbar 44 below it, out of
    // view. Showing reverses both. The new layout is animated over 0.25 s.
    void hideToolbar(bool hidden)
    {
        webBottom->setConstant(hidden ? 0 : -44);
        toolbarBottom->setConstant(hidden ? 44 : 0);
        View::animateWithDuration(0.25, [this] { view()->layoutIfNeeded(); });
    }

    std::shared_ptr<View> web;
    std::shared_ptr<Toolbar> toolbar;
    // Assigned by the test after the view has loaded.
    std::shared_ptr<View> overlay;
    std::shared_ptr<LayoutConstraint> webBottom;
    std::shared_ptr<LayoutConstraint> toolbarBottom;
};

TEST_F(Controllers, RotationTurnsTheOverlayAndSlidesTheToolbarAway)
{
    auto page = std::make_shared<ChromePage>();
    auto navigation = NavigationController::make(page);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    page->overlay = View::make({ 0, 0, 375, 667 });
    navigation->view()->addSubview(page->overlay);
    // Lets pending layout run before the first frames are checked.
    loop->runPending();
    EXPECT_EQ(page->toolbar->frame(), Rect(0, 559, 375, 44));
    EXPECT_EQ(page->web->frame(), Rect(0, 0, 375, 559));

    window->transitionToSize({ 667, 375 });
    // Half of 667 × 375, set by viewWillLayoutSubviews during the transition.
    EXPECT_EQ(page->overlay->center(), (Point { 333.5, 187.5 }));
    EXPECT_EQ(page->toolbar->frame(), Rect(0, 267, 667, 44)) << "still shown until the transition completes";
    loop->advance(Window::transitionDuration + 0.01);
    EXPECT_EQ(page->overlay->transform(), (AffineTransform { 0, 1, -1, 0, 0, 0 }));
    // The 375 × 667 overlay turned a quarter about its centre covers exactly the 667 × 375 window.
    EXPECT_EQ(page->overlay->frame(), Rect(0, 0, 667, 375)) << "portrait-shaped, turned upright over the landscape window";
    loop->advance(0.26);
    EXPECT_EQ(page->toolbar->frame(), Rect(0, 311, 667, 44));
    EXPECT_EQ(page->web->frame(), Rect(0, 0, 667, 311));

    // Turning back, the target is π/2, so the alongside block brings the angle from π/2 to 0.0001.
    // Rounding gives identity, and the toolbar slides back in.
    window->transitionToSize({ 375, 667 });
    loop->advance(Window::transitionDuration + 0.26);
    EXPECT_EQ(page->overlay->transform(), AffineTransform::identity());
    EXPECT_EQ(page->toolbar->frame(), Rect(0, 559, 375, 44));
    EXPECT_EQ(page->web->frame(), Rect(0, 0, 375, 559));
}

} // namespace

// With no key window, tasks given to whenKeyWindow queue no loop work and wait however much time
// passes. Making a window key runs them in the order given, including one given while they run.
// After that, a new task runs at once.
TEST_F(Controllers, TasksWaitingForAKeyWindowArmNoTimerAndRunInOrderWhenOneIsMadeKey)
{
    loop->advance(5);
    ASSERT_EQ(Window::keyWindow(), nullptr);
    // Pending count taken before the tasks are given, so any loop work they queued would show as a
    // difference.
    const size_t pendingBefore = loop->pendingCount();
    std::vector<int> ran;
    whenKeyWindow([&] { ran.push_back(1); });
    whenKeyWindow([&] {
        ran.push_back(2);
        // Given while the waiting tasks run: the window is key by then.
        whenKeyWindow([&] { ran.push_back(3); });
    });
    // Waiting is no poll: nothing is queued, and time passing runs nothing.
    EXPECT_EQ(loop->pendingCount(), pendingBefore);
    loop->advance(60);
    EXPECT_TRUE(ran.empty());

    window->makeKeyAndVisible();
    EXPECT_EQ(ran, (std::vector<int> { 1, 2, 3 }));
    whenKeyWindow([&] { ran.push_back(4); });
    EXPECT_EQ(ran, (std::vector<int> { 1, 2, 3, 4 }));
}
