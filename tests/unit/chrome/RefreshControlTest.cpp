// The pull-to-refresh family on the test backend: the control's states over pull distances
// around the threshold, release below and above it, the refresh's inset and timing, stops with
// and without a hint, failure and resume, a second pull during a refresh, the scroll-view
// extension's slots and operations, and the arrow and spinner views.
#include "ChromeFixture.h"

#include "../ui/UiTestSupport.h"
#include "chrome/Arrow.h"
#include "chrome/Indicator.h"
#include "chrome/UIBezierPath+Arrow.h"
#include "chrome/UIScrollView+RefreshControl.h"
#include "ui/Label.h"

#include <numbers>

using namespace chrometest;
using Ext = UIScrollViewRefreshControl;

namespace {

// A 375 x 600 scroll view with 2000 points of content, placed in the fixture window. Offsets past
// the content's end are therefore reachable.
class Refresh : public ChromeTest {
protected:
    void SetUp() override
    {
        ChromeTest::SetUp();
        m_scrollView = ui::ScrollView::make({ 0, 0, 375, 600 });
        m_scrollView->setContentSize({ 375, 2000 });
        m_window->addSubview(m_scrollView);
    }
    void TearDown() override
    {
        // Dropped before the base teardown so the scroll view does not outlive the window and run
        // loop the fixture owns.
        m_scrollView.reset();
        ChromeTest::TearDown();
    }
    // The pages' control: the inset as the pull's origin, arrow and text.
    std::shared_ptr<TopRefreshControl> addPagesControl()
    {
        // Running pending work right after adding lets queued work finish before tests read the
        // control's frame or subviews. The end-refreshing block then counts each completed stop.
        Ext::addTopRefreshControlUsingBlock(
            *m_scrollView, [this] { ++m_begins; }, RefreshControlPullType::Pull, RefreshControlStatusType::ArrowAndText);
        m_loop->runPending();
        auto control = Ext::topRefreshControl(*m_scrollView);
        control->setEndRefreshing([this] { ++m_ends; });
        return control;
    }
    // Moves in two steps, half and then the full distance, so the control sees an intermediate
    // offset. With release false the finger stays down, so the held state can be read.
    void pull(double distance, bool release = true)
    {
        m_scrollView->beginPull();
        m_scrollView->pullTo(distance / 2);
        m_scrollView->pullTo(distance);
        if (release)
            m_scrollView->endPull();
    }
    std::string label() { return Ext::topRefreshControl(*m_scrollView)->statusLabel()->text(); }

    std::shared_ptr<ui::ScrollView> m_scrollView;
    int m_begins { 0 };
    int m_ends { 0 };
};

struct PullCase {
    const char* name;
    double distance;
    long statePulling;
    const char* textPulling;
    long stateReleased;
    int begins;
};

class RefreshStates : public Refresh, public testing::WithParamInterface<PullCase> { };

TEST_P(RefreshStates, PullThenRelease)
{
    const PullCase& c = GetParam();
    auto control = addPagesControl();
    // 0 is the resting state.
    EXPECT_EQ(control->refreshControlState(), 0);
    pull(c.distance, false);
    EXPECT_EQ(control->refreshControlState(), c.statePulling);
    EXPECT_EQ(label(), c.textPulling);
    m_scrollView->endPull();
    // 0.35 s covers the roughly 0.3 s delay between releasing and the begin block.
    m_loop->advance(0.35);
    EXPECT_EQ(control->refreshControlState(), c.stateReleased);
    EXPECT_EQ(m_begins, c.begins);
    // A started refresh holds the view open by the control's 60-point height.
    EXPECT_EQ(m_scrollView->contentInset().top, c.begins ? 60 : 0);
    EXPECT_EQ(m_scrollView->contentOffset().y, c.begins ? -60 : 0);
    EXPECT_EQ(control->indicator()->isHidden(), c.begins == 0);
    EXPECT_EQ(control->indicator()->isAnimating(), c.begins == 1);
}

// 60 points is the threshold and is not enough. A pull of exactly 60 stays in state 1 and reverts
// to it on release, while anything past it reaches 2 and, once released, 3. Even a pull of 0
// enters state 1.
INSTANTIATE_TEST_SUITE_P(Distances, RefreshStates, testing::Values(PullCase { "AtRestEntersPulling", 0, 1, "下拉刷新", 1, 0 }, PullCase { "BelowTheThreshold", 30, 1, "下拉刷新", 1, 0 }, PullCase { "ExactlyTheThreshold", 60, 1, "下拉刷新", 1, 0 }, PullCase { "JustOverTheThreshold", 60.5, 2, "松开刷新", 3, 1 }, PullCase { "FarOver", 200, 2, "松开刷新", 3, 1 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Refresh, RefreshingBeforeItLooksSoAndBeginsWhenTheInsetIsOpen)
{
    auto control = addPagesControl();
    pull(80);
    // State 3 and its look come at release, but the begin block waits until the inset has opened.
    EXPECT_EQ(control->refreshControlState(), 3);
    EXPECT_EQ(label(), "松开刷新");
    EXPECT_EQ(m_begins, 0);
    EXPECT_TRUE(control->indicator()->isHidden());
    m_loop->advance(0.31);
    EXPECT_EQ(m_begins, 1);
    EXPECT_EQ(label(), "");
    // Once refreshing, the arrow and text give way to the spinner.
    EXPECT_TRUE(control->arrow()->isHidden());
    EXPECT_FALSE(control->indicator()->isHidden());
}

TEST_F(Refresh, SecondPullDuringARefreshStartsNothing)
{
    auto control = addPagesControl();
    pull(80);
    m_loop->advance(0.35);
    // A pull while in state 3 starts no second refresh and leaves the open inset alone.
    pull(150);
    m_loop->advance(0.35);
    EXPECT_EQ(m_begins, 1);
    EXPECT_EQ(control->refreshControlState(), 3);
    EXPECT_EQ(m_scrollView->contentOffset().y, -60);
}

struct StopCase {
    const char* name;
    std::optional<std::string> hint;
    double closesAfter; // delay + duration
};

class RefreshStop : public Refresh, public testing::WithParamInterface<StopCase> { };

// A stop keeps state 3 until the close ends. That is 0.5 s without a hint and 1.5 s with one. The
// probe 0.05 s early and another 0.1 s later bracket that moment.
TEST_P(RefreshStop, RestoresTheInsetThenHidesAndEnds)
{
    auto control = addPagesControl();
    pull(80);
    m_loop->advance(0.35);
    Ext::topRefreshControlStopRefreshingWithHintText(*m_scrollView, GetParam().hint);
    // A hint replaces the spinner and arrow with its text while the close waits.
    if (GetParam().hint) {
        EXPECT_EQ(label(), *GetParam().hint);
        EXPECT_TRUE(control->indicator()->isHidden());
        EXPECT_TRUE(control->arrow()->isHidden());
    }
    m_loop->advance(GetParam().closesAfter - 0.05);
    EXPECT_EQ(control->refreshControlState(), 3);
    EXPECT_EQ(m_ends, 0);
    m_loop->advance(0.1);
    EXPECT_EQ(control->refreshControlState(), 0);
    EXPECT_EQ(m_ends, 1);
    EXPECT_EQ(m_scrollView->contentInset().top, 0);
    EXPECT_EQ(m_scrollView->contentOffset().y, 0);
    EXPECT_FALSE(control->arrow()->isHidden());
    // The label keeps its last text until the next pull.
    EXPECT_EQ(label(), GetParam().hint.value_or(""));
}

INSTANTIATE_TEST_SUITE_P(Hints, RefreshStop, testing::Values(StopCase { "WithoutHint", std::nullopt, 0.5 }, StopCase { "WithHint", std::string("已是最新"), 1.5 }),
    [](const auto& info) { return std::string(info.param.name); });

// Under a bar the scroll view has a top inset of its own: the refresh opens the control's
// height above it, and the stop gives that inset back, not none.
TEST_F(Refresh, RefreshOpensAboveTheScrollViewsOwnTopInsetAndGivesItBack)
{
    // Simulates a bar over the content: the scroll view already has a 64-point top inset and rests
    // at −64.
    m_scrollView->setContentInset({ 64, 0, 0, 0 });
    m_scrollView->setContentOffset({ 0, -64 });
    auto control = addPagesControl();
    pull(80);
    m_loop->advance(0.35);
    EXPECT_EQ(m_begins, 1);
    // The refresh adds 60 to the existing 64.
    EXPECT_EQ(m_scrollView->contentInset().top, 64 + 60);
    EXPECT_EQ(m_scrollView->contentOffset().y, -(64 + 60));
    Ext::topRefreshControlStopRefreshing(*m_scrollView);
    // 0.6 s covers the 0.5 s close of a stop without a hint.
    m_loop->advance(0.6);
    EXPECT_EQ(m_ends, 1);
    EXPECT_EQ(m_scrollView->contentInset().top, 64);
    EXPECT_EQ(m_scrollView->contentOffset().y, -64);
}

TEST_F(Refresh, StopOutsideARefreshDoesNothing)
{
    auto control = addPagesControl();
    // A pull of 30 is below the threshold, so state 1 remains and a stop has nothing to end.
    pull(30);
    Ext::topRefreshControlStopRefreshing(*m_scrollView);
    m_loop->advance(1);
    EXPECT_EQ(m_ends, 0);
    EXPECT_EQ(control->refreshControlState(), 1);
    auto bare = ui::ScrollView::make({ 0, 0, 10, 10 });
    // On a scroll view with no control the stop is a no-op, and the state reads 0.
    Ext::topRefreshControlStopRefreshing(*bare);
    EXPECT_EQ(Ext::topRefreshControlState(*bare), 0);
}

TEST_F(Refresh, FailureWaitsForATapThatResumes)
{
    auto control = addPagesControl();
    pull(80);
    m_loop->advance(0.35);
    // With no text a default failure message is shown. The spinner hides, but the state remains 3.
    Ext::topRefreshControlRefreshFailureWithHintText(*m_scrollView, std::nullopt);
    EXPECT_TRUE(control->isRefreshFailure());
    EXPECT_EQ(label(), "刷新失败，请点击重新刷新！");
    EXPECT_TRUE(control->indicator()->isHidden());
    EXPECT_EQ(control->refreshControlState(), 3);
    // With the view held open at −60, the control fills the top 60 points of the window, so this
    // tap hits it. The tap starts a new refresh and then turns the control's interaction off.
    tap({ 187, 30 });
    EXPECT_EQ(m_begins, 2);
    EXPECT_FALSE(control->isRefreshFailure());
    EXPECT_FALSE(control->isUserInteractionEnabled());
    EXPECT_FALSE(control->indicator()->isHidden());

    // With its own tap block, a tap calls only that block.
    int taps = 0;
    // A custom tap block replaces the resume: the tap runs it and the control stays in failure
    // mode.
    Ext::addTouchUpInsideEventForTopRefreshControlUsingBlock(*m_scrollView, [&](RefreshControl&) { ++taps; });
    Ext::topRefreshControlRefreshFailureWithHintText(*m_scrollView, std::string("网络错误"));
    EXPECT_EQ(label(), "网络错误");
    tap({ 187, 30 });
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(m_begins, 2);
    EXPECT_TRUE(control->isRefreshFailure());
    // A release in failure mode resumes.
    pull(10);
    EXPECT_EQ(m_begins, 3);
}

TEST_F(Refresh, StopEndsTheFailureMode)
{
    auto control = addPagesControl();
    pull(80);
    m_loop->advance(0.35);
    Ext::topRefreshControlRefreshFailureWithHintText(*m_scrollView, std::nullopt);
    // The stop leaves failure mode and turns interaction off, so a stale tap cannot resume.
    Ext::topRefreshControlStopRefreshing(*m_scrollView);
    EXPECT_FALSE(control->isRefreshFailure());
    EXPECT_FALSE(control->isUserInteractionEnabled());
    m_loop->advance(0.6);
    // The next refresh starts from a pull, not from a stale failure.
    pull(80);
    m_loop->advance(0.35);
    // The second begin comes from the fresh pull.
    EXPECT_EQ(m_begins, 2);
    EXPECT_EQ(control->refreshControlState(), 3);
}

TEST_F(Refresh, ContentGrownDuringTheRefreshMovesAtOnce)
{
    addPagesControl();
    pull(80);
    m_loop->advance(0.35);
    // The content grows while refreshing; a stop with a hint then closes on the next run-loop turn
    // without waiting out the hint.
    m_scrollView->setContentSize({ 375, 2100 });
    Ext::topRefreshControlStopRefreshingWithHintText(*m_scrollView, std::string("hint"));
    m_loop->runPending();
    EXPECT_EQ(Ext::topRefreshControlState(*m_scrollView), 0);
    EXPECT_EQ(m_scrollView->contentInset().top, 0);
}

TEST_F(Refresh, ExtensionKeepsOneControlAndItsFirstTypes)
{
    int first = 0, second = 0;
    // Default types: pull type 0 and status type 1, which is text only.
    Ext::addTopRefreshControlUsingBlock(*m_scrollView, [&] { ++first; });
    auto control = Ext::topRefreshControl(*m_scrollView);
    EXPECT_EQ(control->refreshControlPullType(), 0);
    EXPECT_EQ(control->refreshControlStatusType(), 1);
    // A second add keeps the same control and its first types but swaps in the new block. That is
    // why the pull below counts second and not first.
    Ext::addTopRefreshControlUsingBlock(
        *m_scrollView, [&] { ++second; }, RefreshControlPullType::Pull, RefreshControlStatusType::ArrowOnly);
    EXPECT_EQ(Ext::topRefreshControl(*m_scrollView), control);
    EXPECT_EQ(control->refreshControlStatusType(), 1);
    // Text only: no arrow.
    EXPECT_EQ(control->arrow()->superview(), nullptr);
    m_loop->runPending();
    pull(80);
    m_loop->advance(0.35);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    // Removing clears the control, and the state of a scroll view without one reads 0.
    Ext::removeTopRefreshControl(*m_scrollView);
    EXPECT_EQ(Ext::topRefreshControl(*m_scrollView), nullptr);
    EXPECT_EQ(Ext::topRefreshControlState(*m_scrollView), 0);
    // A control that left by another road is not found either.
    Ext::addBottomRefreshControlUsingBlock(*m_scrollView, [] {});
    // Removing the control directly from its superview also makes the lookup return nothing.
    Ext::bottomRefreshControl(*m_scrollView)->removeFromSuperview();
    EXPECT_EQ(Ext::bottomRefreshControl(*m_scrollView), nullptr);
}

TEST_F(Refresh, ArrowOnlyEmptiesTheTextsAndCentresTheArrow)
{
    Ext::addTopRefreshControlUsingBlock(
        *m_scrollView, [] {}, RefreshControlPullType::Pull, RefreshControlStatusType::ArrowOnly);
    m_loop->runPending();
    auto control = Ext::topRefreshControl(*m_scrollView);
    // Arrow-only empties the status texts and puts the arrow at the control's centre.
    EXPECT_EQ(control->pullToRefreshing(), "");
    EXPECT_EQ(control->arrow()->center(), control->bounds().center());
    // The control sits just above the content: y −60, 60 points tall.
    EXPECT_EQ(control->frame(), (ui::Rect { 0, -60, 375, 60 }));
}

TEST_F(Refresh, ArrowStandsLeftOfTheWidestText)
{
    auto control = addPagesControl();
    const double widest = control->statusTextMaxBoundingLength();
    EXPECT_GT(widest, 0);
    // The arrow's centre is half the widest status text plus 20 points left of the centre, 187.5.
    EXPECT_DOUBLE_EQ(control->arrow()->center().x, 187.5 - widest / 2 - 20);
}

TEST_F(Refresh, StartInitializeRefreshingBeforeLayoutOpensFromZero)
{
    Ext::addTopRefreshControlUsingBlock(
        *m_scrollView, [this] { ++m_begins; }, RefreshControlPullType::Pull, RefreshControlStatusType::ArrowAndText);
    // Starting before any layout goes straight to state 3. The begin block still waits for the
    // inset to open from 0 to 60.
    Ext::topRefreshControlStartInitializeRefreshing(*m_scrollView);
    EXPECT_EQ(Ext::topRefreshControlState(*m_scrollView), 3);
    EXPECT_EQ(m_begins, 0);
    m_loop->advance(0.31);
    EXPECT_EQ(m_begins, 1);
    EXPECT_EQ(m_scrollView->contentInset().top, 60);
    EXPECT_EQ(m_scrollView->contentOffset().y, -60);
}

TEST_F(Refresh, ColoursReachBothControlsAndReadTheTop)
{
    Ext::addBottomRefreshControlUsingBlock(*m_scrollView, [] {});
    const ui::Color red { 1, 0, 0, 1 };
    // With only a bottom control, colour setters reach it, while the getter reads the top control
    // and finds none.
    Ext::setArrowColor(*m_scrollView, red);
    Ext::setLoadingCircleColor(*m_scrollView, red);
    EXPECT_EQ(Ext::arrowColor(*m_scrollView), std::nullopt);
    EXPECT_EQ(Ext::bottomRefreshControl(*m_scrollView)->arrow()->color(), red);
    EXPECT_EQ(Ext::bottomRefreshControl(*m_scrollView)->indicator()->lineColor(), red);
    Ext::addTopRefreshControlUsingBlock(*m_scrollView, [] {});
    // Once a top control exists, the getter reads its text colour.
    Ext::setStatusTextColor(*m_scrollView, red);
    EXPECT_EQ(Ext::statusTextColor(*m_scrollView), red);
    EXPECT_EQ(Ext::bottomRefreshControlPullToRefreshingText(*m_scrollView), "上拉加载更多");
    EXPECT_EQ(Ext::topRefreshControlpullRefreshingText(*m_scrollView), "刷新中...");
}

TEST_F(Refresh, BottomControlLoadsMoreWhenPushedPastTheEnd)
{
    int loads = 0;
    Ext::addBottomRefreshControlUsingBlock(
        *m_scrollView, [&] { ++loads; }, RefreshControlPullType::Pull, RefreshControlStatusType::TextOnly);
    m_loop->runPending();
    auto control = Ext::bottomRefreshControl(*m_scrollView);
    // The bottom control starts at the content's end, y 2000.
    EXPECT_EQ(control->frame(), (ui::Rect { 0, 2000, 375, 60 }));
    // The end of the content shows at offset 1400; pushing 61 points further is over.
    m_scrollView->setDragging(true);
    // The end of the content shows at 2000 − 600 = 1400, so 1461 is 61 points past it. That
    // exceeds the 60-point threshold while dragging.
    m_scrollView->setContentOffset({ 0, 1461 });
    EXPECT_EQ(control->refreshControlState(), 2);
    EXPECT_EQ(control->statusLabel()->text(), "松开加载");
    // The offset 1450 is given with dragging off, so it counts as the release and starts the load.
    m_scrollView->setDragging(false);
    m_scrollView->setContentOffset({ 0, 1450 });
    m_loop->advance(0.31);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(m_scrollView->contentInset().bottom, 60);
    Ext::bottomRefreshControlStopRefreshing(*m_scrollView);
    // 0.51 s covers the 0.5 s close, which gives the bottom inset back.
    m_loop->advance(0.51);
    EXPECT_EQ(m_scrollView->contentInset().bottom, 0);
    EXPECT_EQ(control->refreshControlState(), 0);
}

TEST(RefreshStateSetter, SameValueOrUnknownValuesChangeNoLook)
{
    // Runs without the fixture, so it installs its own manual run loop.
    auto loop = testbackend::ManualRunLoop::install();
    auto control = TopRefreshControl::make();
    control->setRefreshControlState(1);
    EXPECT_EQ(control->statusLabel()->text(), "下拉刷新");
    control->statusLabel()->setText("x");
    // Setting the state it already has leaves the label as the test rewrote it.
    control->setRefreshControlState(1);
    EXPECT_EQ(control->statusLabel()->text(), "x");
    // An unknown value is stored but changes nothing on screen.
    control->setRefreshControlState(4);
    EXPECT_EQ(control->refreshControlState(), 4);
    EXPECT_EQ(control->statusLabel()->text(), "x");
}

// Arrow and spinner.

TEST(ArrowOutline, SevenPointsFromTailToTip)
{
    // Arrow from tail (10, 20) to tip (10, 0), with tail width 20/3, head width 14 and head length
    // 10. The first point is half the tail width right of the tail, 10 + 10/3. The tip is the
    // fourth point, and the left tail corner is the seventh. A close element follows, 8 elements
    // in all.
    const ui::Path path = UIBezierPathArrow::bezierPathWithArrowFromPoint({ 10, 20 }, { 10, 0 }, 20.0 / 3, 14, 10);
    ASSERT_EQ(path.elements.size(), 8u);
    auto near = [](ui::Point a, ui::Point b) { return std::abs(a.x - b.x) < 1e-9 && std::abs(a.y - b.y) < 1e-9; };
    EXPECT_TRUE(near(path.elements[0].point, { 10 + 10.0 / 3, 20 }));
    EXPECT_TRUE(near(path.elements[3].point, { 10, 0 }));
    EXPECT_TRUE(near(path.elements[6].point, { 10 - 10.0 / 3, 20 }));
    EXPECT_EQ(path.elements.back().kind, ui::Path::Element::Kind::Close);
    // When start and end coincide the path is empty.
    EXPECT_TRUE(UIBezierPathArrow::bezierPathWithArrowFromPoint({ 5, 5 }, { 5, 5 }, 1, 2, 1).elements.empty());
}

TEST(ArrowView, TurnsAbsolutely)
{
    auto loop = testbackend::ManualRunLoop::install();
    auto arrow = Arrow::make({ 0, 0, 20, 20 });
    // Two turns of 0.25 s each leave the layer's z rotation at π.
    arrow->rotation();
    loop->advance(0.25);
    arrow->rotation();
    loop->advance(0.25);
    EXPECT_NEAR(arrow->layerValueForKeyPath("transform.rotation.z"), std::numbers::pi, 1e-9);
    // Turning back ends at the identity transform.
    arrow->identity();
    loop->advance(0.25);
    EXPECT_EQ(arrow->transform(), ui::AffineTransform::identity());
}

TEST(IndicatorView, SquareRingAndOneSpin)
{
    auto loop = testbackend::ManualRunLoop::install();
    // A 30 x 20 frame becomes a 20 x 20 square with a corner radius of 10. Outside any window the
    // spinner reports both reset and initialize-time flags.
    auto indicator = Indicator::make({ 0, 0, 30, 20 });
    EXPECT_EQ(indicator->bounds().size, (ui::Size { 20, 20 }));
    EXPECT_EQ(indicator->cornerRadius(), 10);
    EXPECT_TRUE(indicator->resetAnimation());
    EXPECT_TRUE(indicator->isInitializeTime());

    indicator->stopAnimation();
    EXPECT_FALSE(indicator->hasRotateAnimation());
    indicator->startAnimation();
    // A second start adds no second animation.
    indicator->startAnimation();
    EXPECT_TRUE(indicator->hasRotateAnimation());
    loop->advance(0.1);
    // After 0.1 s the spin has reached a quarter turn.
    EXPECT_NEAR(indicator->spinAngle(), std::numbers::pi / 2, 1e-6);
    // A stop ends animating at once; the rotation is removed after about 0.3 s, and alpha is back
    // to 1.
    indicator->stopAnimation();
    EXPECT_FALSE(indicator->isAnimating());
    loop->advance(0.31);
    EXPECT_FALSE(indicator->hasRotateAnimation());
    EXPECT_EQ(indicator->alpha(), 1);

    uitest::RecordingContext context;
    indicator->draw(context);
    // Drawing the ring takes a single stroke.
    EXPECT_EQ(context.count(uitest::DrawCall::Kind::StrokePath), 1u);
}

TEST(IndicatorView, StopsAndStartsWithItsWindow)
{
    auto loop = testbackend::ManualRunLoop::install();
    auto window = ui::Window::make({ 0, 0, 100, 100 });
    auto indicator = Indicator::make({ 0, 0, 20, 20 });
    window->addSubview(indicator);
    // In a window the initialize-time flag is off and the first add does not animate.
    EXPECT_FALSE(indicator->isInitializeTime());
    EXPECT_FALSE(indicator->isAnimating());
    indicator->removeFromSuperview();
    // Re-adding to a window starts the spin, and removing stops it and clears the reset flag.
    window->addSubview(indicator);
    EXPECT_TRUE(indicator->isAnimating());
    indicator->removeFromSuperview();
    EXPECT_FALSE(indicator->isAnimating());
    EXPECT_FALSE(indicator->resetAnimation());
    loop->advance(0.5);
    EXPECT_FALSE(indicator->hasRotateAnimation());
}

} // namespace
