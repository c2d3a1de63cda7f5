// Layout pins: edges and sizes against the superview, constants that change, layout passes
// with the owning controller's callback, and animated constant changes.
#include "UiTestSupport.h"
#include "common/CaseName.h"

#include "ui/LayoutConstraint.h"
#include "ui/ViewController.h"

using namespace ui;
using uitest::UiTest;

namespace {

// A web view's pins above a 44 pt tool bar.
void aboveToolBar(ConstraintMaker& make)
{
    // Top, left and right pin at zero and the bottom sits 44 points above the superview's bottom,
    // so in a 375 by 600 superview the frame comes out as 0, 0, 375, 556.
    make.top().left().right().equalToSuperview();
    make.bottom().equalToSuperview().offset(-44);
}

// One case: the name is added to the failure message, the pins are run against the child, and the
// expected frame is read after a layout pass.
struct PinCase {
    const char* name;
    std::function<void(ConstraintMaker&)> pins;
    Rect expected;
};

class LayoutPins : public UiTest, public testing::WithParamInterface<PinCase> { };
class LayoutPass : public UiTest { };
class AnimatedLayout : public UiTest { };

TEST_P(LayoutPins, PlaceTheViewInItsSuperview)
{
    // The child starts at 1, 2, 30, 40 so that attributes no pin touches keep their values: in
    // "one edge keeps the size" only left is pinned, at offset 10, which gives 10, 2, 30, 40.
    auto parent = View::make({ 0, 0, 375, 600 });
    auto child = View::make({ 1, 2, 30, 40 });
    parent->addSubview(child);
    child->makeConstraints(GetParam().pins);
    // The pins take effect only on a layout pass, so the frame is read after the parent lays out.
    parent->layoutIfNeeded();
    EXPECT_EQ(child->frame(), GetParam().expected) << GetParam().name;
}

// Tool bar case: a height of 83 with the bottom at offset 0 puts the top at 600 - 83 = 517.
// "edges" pins all four sides, so it matches the parent exactly.
INSTANTIATE_TEST_SUITE_P(Cases, LayoutPins, testing::Values(PinCase { "web view above a 44 pt tool bar", aboveToolBar, Rect(0, 0, 375, 556) },
                                                PinCase { "tool bar at the bottom", [](ConstraintMaker& make) {
                                                             make.left().right().equalToSuperview();
                                                             make.height().equalTo(83);
                                                             make.bottom().equalToSuperview().offset(0);
                                                         },
                                                    Rect(0, 517, 375, 83) },
                                                PinCase { "progress bar under the top", [](ConstraintMaker& make) {
                                                             make.top().left().right().equalToSuperview();
                                                             make.height().equalTo(3);
                                                         },
                                                    Rect(0, 0, 375, 3) },
                                                PinCase { "one edge keeps the size", [](ConstraintMaker& make) { make.left().equalToSuperview().offset(10); }, Rect(10, 2, 30, 40) }, PinCase { "edges", [](ConstraintMaker& make) { make.edges().equalToSuperview(); }, Rect(0, 0, 375, 600) }),
    testsupport::CaseName());

// The frame is in a superview of size from; mask picks the flexible parts, and expected is the
// frame once the superview has changed to size to.
struct AutoresizeCase {
    const char* name;
    Rect frame;
    unsigned mask;
    Size from;
    Size to;
    Rect expected;
};

class Autoresizing : public UiTest, public testing::WithParamInterface<AutoresizeCase> { };

TEST_P(Autoresizing, SplitsTheSizeChangeBetweenTheFlexibleParts)
{
    const auto& c = GetParam();
    // The static computation and a real resize of the superview below must both give the same
    // frame.
    EXPECT_EQ(View::autoresizedFrame(c.frame, c.mask, c.from, c.to), c.expected);
    // The same through a superview that changes size.
    auto parent = View::make({ {}, c.from });
    auto child = View::make(c.frame);
    child->setAutoresizingMask(c.mask);
    parent->addSubview(child);
    // The new size goes to the superview after the child was added, so the child is resized from
    // the from size to the to size.
    parent->setFrame({ {}, c.to });
    EXPECT_EQ(child->frame(), c.expected);
}

constexpr unsigned bothMargins = View::FlexibleLeftMargin | View::FlexibleRightMargin;

// Each flexible part takes a share of the change that matches its current size. In
// MarginsTakeTheirShare the margins are 10 and 90 and the width grows by 100, so the left takes 10
// and x becomes 20. In SpinnerCentredInAControlMadeEmpty both margins are -10, so each takes half
// of 375 and x becomes -10 + 187.5 = 177.5. In WidthAndRightMargin the width and right margin are
// both 100, so the width gains 50.
INSTANTIATE_TEST_SUITE_P(Masks, Autoresizing,
    testing::Values(AutoresizeCase { "SpinnerCentredInAControlMadeEmpty", { -10, 20, 20, 20 }, bothMargins, { 0, 60 }, { 375, 60 }, { 177.5, 20, 20, 20 } },
        AutoresizeCase { "MarginsTakeTheirShare", { 10, 0, 100, 10 }, bothMargins, { 200, 10 }, { 300, 10 }, { 20, 0, 100, 10 } },
        AutoresizeCase { "CentredStaysCentredWhenShrinking", { 177.5, 0, 20, 10 }, bothMargins, { 375, 10 }, { 200, 10 }, { 90, 0, 20, 10 } },
        AutoresizeCase { "LeftMarginAlone", { 10, 0, 100, 10 }, View::FlexibleLeftMargin, { 200, 10 }, { 300, 10 }, { 110, 0, 100, 10 } },
        AutoresizeCase { "WidthAlone", { 10, 0, 100, 10 }, View::FlexibleWidth, { 200, 10 }, { 300, 10 }, { 10, 0, 200, 10 } },
        AutoresizeCase { "WidthAndRightMargin", { 0, 0, 100, 10 }, View::FlexibleWidth | View::FlexibleRightMargin, { 200, 10 }, { 300, 10 }, { 0, 0, 150, 10 } },
        AutoresizeCase { "FullWidthTakesAll", { 0, 0, 375, 10 }, View::FlexibleWidth | bothMargins, { 375, 10 }, { 1280, 10 }, { 0, 0, 1280, 10 } },
        AutoresizeCase { "TopAndBottomMargins", { 0, 10, 10, 20 }, View::FlexibleTopMargin | View::FlexibleBottomMargin, { 10, 40 }, { 10, 100 }, { 0, 40, 10, 20 } },
        AutoresizeCase { "HeightAndTopMargin", { 0, 0, 10, 40 }, View::FlexibleHeight | View::FlexibleTopMargin, { 10, 40 }, { 10, 100 }, { 0, 0, 10, 100 } },
        AutoresizeCase { "NoMaskStays", { 10, 10, 20, 20 }, 0, { 100, 100 }, { 300, 300 }, { 10, 10, 20, 20 } }),
    testsupport::CaseName());

// makeConstraints returns one constraint per attribute, even when attributes are chained in one
// call, and keeps the order in which they were declared.
TEST_F(LayoutPass, PinsComeBackInDeclarationOrder)
{
    auto parent = View::make({ 0, 0, 100, 100 });
    auto child = View::make();
    parent->addSubview(child);
    auto made = child->makeConstraints(aboveToolBar);
    // Stops here when the count is wrong, so the indexing below stays within the four.
    ASSERT_EQ(made.size(), 4u);
    using A = LayoutConstraint::Attribute;
    EXPECT_EQ(made[0]->attribute(), A::Top);
    EXPECT_EQ(made[1]->attribute(), A::Left);
    EXPECT_EQ(made[2]->attribute(), A::Right);
    EXPECT_EQ(made[3]->attribute(), A::Bottom);
    EXPECT_EQ(made[3]->constant(), -44);
    EXPECT_EQ(made[0]->constant(), 0);
}

TEST_F(LayoutPass, NewConstantAppliesOnTheNextPass)
{
    auto parent = View::make({ 0, 0, 375, 600 });
    auto child = View::make();
    parent->addSubview(child);
    // back() is the bottom pin, because the constraints come back in declaration order.
    auto bottom = child->makeConstraints(aboveToolBar).back();
    // The first pass gives a height of 600 - 44 = 556.
    parent->layoutIfNeeded();
    // setConstant only marks layout as needed and posts a pass on the run loop, so the frame keeps
    // its height until runPending. Then the bottom at offset 0 gives 600.
    bottom->setConstant(0);
    EXPECT_EQ(child->frame().height(), 556) << "no layout before the pass";
    loop->runPending();
    EXPECT_EQ(child->frame().height(), 600) << "setNeedsLayout's pass runs on the next turn";
}

TEST_F(LayoutPass, PendingOnAnEndedRunLoopDoesNotBlockTheNextLoop)
{
    auto parent = View::make({ 0, 0, 375, 600 });
    auto child = View::make();
    parent->addSubview(child);
    auto bottom = child->makeConstraints(aboveToolBar).back();
    // The pass is posted on this loop, which then ends without running it.
    loop = testbackend::ManualRunLoop::install();
    // Whatever was queued on the replaced loop is never run. The height still has to reach 600
    // once the new loop runs, so a leftover pending mark must not stop a fresh pass from being
    // posted.
    parent->layoutIfNeeded();
    bottom->setConstant(0);
    loop->runPending();
    EXPECT_EQ(child->frame().height(), 600) << "the new loop runs its own pass";
}

TEST_F(AnimatedLayout, PassSlidesTheToolBar)
{
    // Hiding the tool bar: constants change, then a 0.25 s animated layout pass.
    auto page = View::make({ 0, 0, 375, 600 });
    auto web = View::make();
    auto toolbar = View::make();
    page->addSubview(web);
    page->addSubview(toolbar);
    // back() of each call is that view's bottom pin, which the animation moves.
    auto webBottom = web->makeConstraints(aboveToolBar).back();
    auto toolbarBottom = toolbar->makeConstraints([](ConstraintMaker& make) {
                                    make.left().right().equalToSuperview();
                                    make.height().equalTo(44);
                                    make.bottom().equalToSuperview().offset(0);
                                })
                             .back();
    page->layoutIfNeeded();
    // A 44-point bar with its bottom on the page's bottom starts at 600 - 44 = 556.
    ASSERT_EQ(toolbar->frame(), Rect(0, 556, 375, 44));

    // The web view now reaches the page's bottom, and the tool bar's bottom moves 44 points below
    // the page, which puts its top at 600.
    webBottom->setConstant(0);
    toolbarBottom->setConstant(44);
    bool finished = false;
    // The layout pass runs inside the animation block, so the frames move from the old values to
    // the new ones over 0.25 s instead of jumping.
    View::animateWithDuration(
        0.25, [&] { page->layoutIfNeeded(); }, [&](bool done) { finished = done; });
    // At half the duration the bar is between its two places and the web view is taller than
    // before.
    loop->advance(0.125);
    EXPECT_GT(toolbar->frame().y(), 556);
    EXPECT_LT(toolbar->frame().y(), 600);
    EXPECT_GT(web->frame().height(), 556);
    // 0.125 + 0.13 = 0.255 s is past the 0.25 s duration, so the frames are final and the
    // completion has run with done set to true.
    loop->advance(0.13);
    EXPECT_EQ(toolbar->frame(), Rect(0, 600, 375, 44));
    EXPECT_EQ(web->frame(), Rect(0, 0, 375, 600));
    EXPECT_TRUE(finished);
}

TEST_F(AnimatedLayout, ConstantChangedInsideABlockAnimates)
{
    auto parent = View::make({ 0, 0, 100, 100 });
    auto child = View::make();
    parent->addSubview(child);
    auto top = child->makeConstraints([](ConstraintMaker& make) {
                        make.top().equalToSuperview();
                        make.left().right().equalToSuperview();
                        make.height().equalTo(10);
                    })
                   .front();
    parent->layoutIfNeeded();
    // Linear curve, 1 s long, no delay, with the constant changed inside the block: at 0.5 s the
    // top is at 0 + 0.5 × 50 = 25, and at 1.1 s it has stopped at 50.
    View::animateWithDuration(1, 0, AnimationOptionCurveLinear, [&] { top->setConstant(50); });
    loop->advance(0.5);
    EXPECT_NEAR(child->frame().y(), 25, 0.01);
    loop->advance(0.6);
    EXPECT_EQ(child->frame().y(), 50);
}

// Counts the layout passes that the controller's view reports through viewWillLayoutSubviews.
class CountingController : public ViewController {
public:
    void viewWillLayoutSubviews() override { ++passes; }
    int passes { 0 };
};

TEST_F(LayoutPass, EveryPassTellsTheController)
{
    auto controller = std::make_shared<CountingController>();
    auto view = controller->view();
    view->layoutIfNeeded();
    int first = controller->passes;
    // How many passes have run before the count is read is not fixed, so later checks compare
    // against this value.
    EXPECT_GE(first, 1);
    view->layoutIfNeeded();
    EXPECT_EQ(controller->passes, first) << "no pass when nothing asked for one";
    // A new size marks the view as needing layout, so the next layoutIfNeeded runs one pass.
    view->setFrame({ 0, 0, 200, 300 });
    view->layoutIfNeeded();
    EXPECT_EQ(controller->passes, first + 1) << "a new size asks for a pass";
    // setNeedsLayout posts a pass that runs only when the loop runs it.
    view->setNeedsLayout();
    loop->runPending();
    EXPECT_EQ(controller->passes, first + 2);
}

} // namespace
