// The two-page onboarding view and its page dots on the test backend: the parts built from the
// window's size, the page colours from a seeded generator, the next and enter buttons, one log
// line a scroll step, dots that follow the offset (and a width of 0 that changes nothing), and
// the dots' clamping setters and touch strip.
#include "ChromeFixture.h"
#include "common/CaseName.h"

#include "chrome/GuideView.h"
#include "chrome/LeadScrollView.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/ImageView.h"

#include <random>

using namespace chrometest;

namespace {

// LeadScrollView takes its size from the application's delegate window, so SetUp registers the
// fixture window. TearDown clears it so no later test finds a stale window.
class Onboarding : public ChromeTest {
protected:
    void SetUp() override
    {
        ChromeTest::SetUp();
        ui::Application::shared().setDelegateWindow(m_window);
    }
    void TearDown() override
    {
        ui::Application::shared().setDelegateWindow(nullptr);
        ChromeTest::TearDown();
    }

    // Creates the onboarding view and puts it in the window, as its parts are built from the
    // window's size.
    std::shared_ptr<LeadScrollView> show()
    {
        auto view = LeadScrollView::init();
        m_window->addSubview(view);
        return view;
    }
    // Each scroll step logs a line of the form offset---frame, so counting lines that contain the
    // separator counts scroll steps.
    size_t scrollLines() const
    {
        return m_logged.countMentioning("---");
    }
};

TEST_F(Onboarding, BuildsTwoPagesButtonsAndDotsFromTheWindowSize)
{
    // Only the first page and the next button get pictures; there is no second page file, so that
    // page has none.
    writeBundleFile("loading1.png", pngBytes());
    writeBundleFile("loading_btn_n.png", pngBytes());
    auto view = show();
    EXPECT_EQ(view->frame(), (ui::Rect { 0, 0, 375, 667 }));
    // Two pages side by side: 2 × 375 = 750 wide, as tall as the window.
    EXPECT_EQ(view->contentSize(), (ui::Size { 750, 667 }));
    EXPECT_TRUE(view->isPagingEnabled());
    EXPECT_FALSE(view->bounces());

    std::vector<std::shared_ptr<ui::ImageView>> pages;
    for (const auto& subview : view->subviews())
        if (auto page = std::dynamic_pointer_cast<ui::ImageView>(subview))
            pages.push_back(page);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0]->frame(), (ui::Rect { 0, 0, 375, 667 }));
    EXPECT_EQ(pages[1]->frame(), (ui::Rect { 375, 0, 375, 667 }));
    // The pages' pictures are decoded off the main thread: there once the decode has run.
    EXPECT_EQ(pages[0]->image(), nullptr);
    // Runs the queued decode; before this the first page has no picture.
    m_loop->runPending();
    ASSERT_NE(pages[0]->image(), nullptr);
    // No "loading2" in the bundle: an empty page over its colour.
    EXPECT_EQ(pages[1]->image(), nullptr);

    auto next = view->nextButton();
    // Centred horizontally: (375 − 54) / 2 = 160.5.
    EXPECT_EQ(next->frame(), (ui::Rect { 160.5, 587, 54, 54 }));
    EXPECT_EQ(next->tag(), 1);
    auto image = next->imageForState(ui::ControlStateNormal);
    ASSERT_NE(image, nullptr);
    // The button's picture is stretchable with 20-point caps, and it has no highlighted picture.
    EXPECT_EQ(image->leftCapWidth(), 20);
    EXPECT_EQ(image->topCapHeight(), 20);
    EXPECT_EQ(next->imageForState(ui::ControlStateHighlighted), nullptr);

    auto enter = view->enterButton();
    // The enter button sits on the second page, whose x range starts at 375.
    EXPECT_EQ(enter->frame(), (ui::Rect { 480, 597, 175, 33 }));
    EXPECT_EQ(enter->titleForState(ui::ControlStateNormal), "立即体验");

    auto dots = view->guideView();
    // The dots are centred too: (375 − 90) / 2 = 142.5. They are a subview of the scroll view
    // itself.
    EXPECT_EQ(dots->frame(), (ui::Rect { 142.5, 637, 90, 20 }));
    EXPECT_EQ(dots->superview().get(), view.get());
    EXPECT_EQ(dots->numberOfPages(), 2);
    EXPECT_EQ(dots->currentPage(), 0);
    EXPECT_EQ(dots->dotColorCurrentPage(), (ui::Color { 1, 0, 0, 1 }));
    EXPECT_EQ(dots->dotColorOtherPage(), std::nullopt);
    EXPECT_EQ(dots->delegate(), nullptr);
}

TEST_F(Onboarding, PageColoursComeFromTheGeneratorModulo255)
{
    // Seeds the shared generator so the test can replay the same sequence with its own
    // std::mt19937.
    LeadScrollView::colourGenerator().seed(7);
    auto view = show();
    std::mt19937 expected(7);
    for (const auto& subview : view->subviews()) {
        if (!std::dynamic_pointer_cast<ui::ImageView>(subview))
            continue;
        // Three draws per page in subview order, red then green then blue. Each is reduced modulo
        // 255 and divided by 255, so a component ranges from 0 to 254/255.
        const double red = double(expected() % 255) / 255;
        const double green = double(expected() % 255) / 255;
        const double blue = double(expected() % 255) / 255;
        EXPECT_EQ(subview->backgroundColor(), (ui::Color { red, green, blue, 1 }));
    }
    // A fresh colour on every creation.
    auto again = show();
    // The second view keeps drawing from the same generator, so its first page gets a different
    // colour.
    EXPECT_NE(again->subviews()[0]->backgroundColor(), view->subviews()[0]->backgroundColor());
}

TEST_F(Onboarding, NextButtonScrollsToTheSecondPageAndTheDotsFollow)
{
    auto view = show();
    // The tap lands on the button's centre, and one second of run loop lets the scroll to the next
    // page finish. The offset then reaches one page width and logs exactly one line.
    tap(view->nextButton()->frame().center());
    m_loop->advance(1);
    EXPECT_EQ(view->contentOffset(), (ui::Point { 375, 0 }));
    EXPECT_EQ(view->guideView()->currentPage(), 1);
    EXPECT_EQ(loggedCount("{375, 0}---{{0, 0}, {375, 667}}"), 1u);
}

TEST_F(Onboarding, OneLogLineAScrollStep)
{
    auto view = show();
    const size_t before = scrollLines();
    for (double x : { 100.0, 200.0, 374.0 })
        view->setContentOffset({ x, 0 });
    EXPECT_EQ(scrollLines() - before, 3u);
    EXPECT_EQ(loggedCount("{374, 0}---{{0, 0}, {375, 667}}"), 1u);
    // Truncated toward zero: 374 / 375 is still the first page.
    EXPECT_EQ(view->guideView()->currentPage(), 0);
}

TEST_F(Onboarding, EnterButtonHidesTheViewAndItsDotsAtOnce)
{
    auto view = show();
    // The view moves to the second page, where the enter button lives. Its action must hide both
    // the view and the dots at once.
    view->setContentOffset({ 375, 0 });
    view->enterButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_TRUE(view->isHidden());
    EXPECT_TRUE(view->guideView()->isHidden());
    m_loop->advance(2.1);
    // Even after 2.1 seconds the view is still in the window: entering hides it but does not
    // remove it.
    EXPECT_EQ(view->superview(), m_window);
}

TEST_F(Onboarding, WithoutAWindowWidthScrollingChangesNoDot)
{
    // Without a delegate window the view's frame is zero. With a width of 0, scrolling must leave
    // the page as set rather than computing a page from the offset.
    ui::Application::shared().setDelegateWindow(nullptr);
    auto view = LeadScrollView::init();
    EXPECT_EQ(view->frame(), (ui::Rect { 0, 0, 0, 0 }));
    view->guideView()->setCurrentPage(1);
    view->setContentOffset({ 50, 0 });
    EXPECT_EQ(view->guideView()->currentPage(), 1);
}

TEST_F(Onboarding, ItsOwnDotsIgnoreTouches)
{
    auto view = show();
    auto dots = view->guideView();
    // Tapping 5 points right of the dots' centre lands in the second cell of their strip, yet the
    // page stays 0.
    tap({ dots->frame().midX() + 5, dots->frame().midY() });
    EXPECT_EQ(dots->currentPage(), 0);
}

// The dots' setters.
struct ClampCase {
    const char* name;
    std::int64_t pages;
    std::int64_t requested;
    std::int64_t expectedPages;
    std::int64_t expectedPage;
};

class GuideViewClamp : public testing::TestWithParam<ClampCase> { };

TEST_P(GuideViewClamp, KeepsThePageInRange)
{
    const auto& c = GetParam();
    GuideView dots({ 0, 0, 90, 20 });
    // The page count is set before the page, so the page is clamped against it.
    dots.setNumberOfPages(c.pages);
    dots.setCurrentPage(c.requested);
    EXPECT_EQ(dots.numberOfPages(), c.expectedPages);
    EXPECT_EQ(dots.currentPage(), c.expectedPage);
}

// A page above the last becomes the last and a page below zero becomes 0. With no pages the
// current page is −1, and a negative count is stored as 0.
INSTANTIATE_TEST_SUITE_P(Cases, GuideViewClamp, testing::Values(ClampCase { "above_the_last_page", 2, 5, 2, 1 }, ClampCase { "below_zero", 2, -3, 2, 0 }, ClampCase { "inside", 3, 1, 3, 1 }, ClampCase { "no_pages", 0, 0, 0, -1 }, ClampCase { "negative_count", -4, 2, 0, -1 }), testsupport::CaseName {});

TEST(GuideViewPages, FewerPagesClampTheCurrentOne)
{
    GuideView dots;
    dots.setNumberOfPages(5);
    dots.setCurrentPage(4);
    // Shrinking the count from 5 to 2 pulls page 4 down to the new last page, 1. A count of 0
    // gives −1.
    dots.setNumberOfPages(2);
    EXPECT_EQ(dots.currentPage(), 1);
    dots.setNumberOfPages(0);
    EXPECT_EQ(dots.currentPage(), -1);
}

// Touches on a 90 x 20 view with two pages: the strip is x 25 ... 65, y 0 ... 20.
struct TouchCase {
    const char* name;
    ui::Point location;
    bool hasDelegate;
    std::int64_t expectedPage;
    int expectedCalls;
};

class GuideViewTouch : public testing::TestWithParam<TouchCase> { };

// Counts page-change callbacks so a case can check whether a touch reported anything.
class CountingDelegate : public GuideViewDelegate {
public:
    void guideViewPageDidChange(GuideView&) override { ++calls; }
    int calls { 0 };
};

TEST_P(GuideViewTouch, SelectsTheCellsPage)
{
    const auto& c = GetParam();
    GuideView dots({ 0, 0, 90, 20 });
    dots.setNumberOfPages(2);
    // Starts on page 1 so a touch that selects page 0 shows, while a miss leaves 1.
    dots.setCurrentPage(1);
    auto delegate = std::make_shared<CountingDelegate>();
    if (c.hasDelegate)
        dots.setDelegate(delegate);
    // Calls the touch handler directly, with a location in the dots' own coordinates and no hit
    // testing.
    dots.touchesBegan(c.location);
    EXPECT_EQ(dots.currentPage(), c.expectedPage);
    EXPECT_EQ(delegate->calls, c.expectedCalls);
}

// Cells are 20 points wide from x 25, and the strip's edges count as inside. x = 65 falls past the
// second cell and is clamped to page 1. Tapping the already current cell still calls the delegate
// once. Without a delegate the touch leaves the page unchanged.
INSTANTIATE_TEST_SUITE_P(Cases, GuideViewTouch, testing::Values(TouchCase { "left_edge_of_the_strip", { 25, 10 }, true, 0, 1 }, TouchCase { "end_of_the_first_cell", { 44.9, 10 }, true, 0, 1 }, TouchCase { "second_cell", { 45, 0 }, true, 1, 1 }, TouchCase { "right_edge_clamps_to_the_last_page", { 65, 20 }, true, 1, 1 }, TouchCase { "left_of_the_strip", { 24.9, 10 }, true, 1, 0 }, TouchCase { "right_of_the_strip", { 65.1, 10 }, true, 1, 0 }, TouchCase { "below_the_strip", { 30, 20.1 }, true, 1, 0 }, TouchCase { "no_delegate", { 25, 10 }, false, 1, 0 }), testsupport::CaseName {});

TEST(GuideViewDelegate, IsHeldWeakly)
{
    GuideView dots({ 0, 0, 90, 20 });
    dots.setNumberOfPages(2);
    {
        auto delegate = std::make_shared<CountingDelegate>();
        // The only strong reference ends with this scope.
        dots.setDelegate(delegate);
    }
    dots.touchesBegan({ 50, 10 });
    // The tap at x 50 is in the second cell, but with the delegate gone the page stays 0.
    EXPECT_EQ(dots.currentPage(), 0);
}

} // namespace
