// View animations on the manual clock: interpolation by curve, delay, completion with the
// finished flag, replacement, many views in one block, and the layer's rotation key path.
#include "UiTestSupport.h"
#include "common/CaseName.h"

#include <cmath>
#include <numbers>
#include <utility>

using namespace ui;
using uitest::UiTest;

namespace {

// Fixture for the single-case animation tests; `loop` is the manual run loop supplied by UiTest,
// and time on it moves only when a test calls advance.
class Animation : public UiTest { };

// One curve row: the option bits passed to animateWithDuration and the alpha expected halfway
// through a 0-to-1 fade.
struct CurveCase {
    unsigned options;
    double expectedAtHalf; // fraction of the way at half the duration
};

// Builds the case name from the raw option number, since CurveCase carries no name of its own.
std::string caseName(const CurveCase& c)
{
    return "options" + std::to_string(c.options);
}

class AnimationCurve : public UiTest, public testing::WithParamInterface<CurveCase> { };

// Fades alpha from 0 to 1 over 1 s with no delay and checks three points: untouched before any
// time passes, near the curve's value at 0.5 s within 0.02, and exactly 1 once the end has passed.
TEST_P(AnimationCurve, MovesAlphaAlongTheCurve)
{
    auto view = View::make({ 0, 0, 10, 10 });
    view->setAlpha(0);
    View::animateWithDuration(1.0, 0, GetParam().options, [&] { view->setAlpha(1); });
    EXPECT_DOUBLE_EQ(view->alpha(), 0) << "nothing moves before the clock does";
    // Halfway point. Linear gives 0.5 and the symmetric ease-in-out also gives 0.5, while the
    // table's ease-out and ease-in values match cubic curves: 1 - 0.5³ = 0.875 and 0.5³ = 0.125.
    loop->advance(0.5);
    EXPECT_NEAR(view->alpha(), GetParam().expectedAtHalf, 0.02);
    // 0.5 + 0.6 = 1.1 s is past the 1 s end, so the value must land exactly on the target and the
    // animation must be gone from the running count.
    loop->advance(0.6);
    EXPECT_DOUBLE_EQ(view->alpha(), 1);
    EXPECT_EQ(View::runningAnimationCount(), 0u);
}

// Four curves share the same 1 s fade; only the halfway value differs.
INSTANTIATE_TEST_SUITE_P(Curves, AnimationCurve, testing::Values(CurveCase { AnimationOptionCurveLinear, 0.5 }, CurveCase { AnimationOptionCurveEaseInOut, 0.5 }, CurveCase { AnimationOptionCurveEaseOut, 0.875 }, CurveCase { AnimationOptionCurveEaseIn, 0.125 }), testsupport::CaseName());

// This overload takes duration, block and completion, with no delay or options. The width must lie
// strictly between start and target at 0.1 s of 0.25 s, and the completion must report true
// exactly once.
TEST_F(Animation, FrameReachesItsTargetAndCompletesFinished)
{
    auto view = View::make({ 0, 0, 100, 50 });
    std::vector<bool> completions;
    View::animateWithDuration(
        0.25, [&] { view->setFrame({ 20, 40, 200, 60 }); }, [&](bool finished) { completions.push_back(finished); });
    loop->advance(0.1);
    Rect mid = view->frame();
    EXPECT_GT(mid.width(), 100);
    EXPECT_LT(mid.width(), 200);
    loop->advance(0.15);
    // Flushes queued loop work so that any completion posted to the loop at the end has run before
    // it is checked.
    loop->runPending();
    EXPECT_EQ(view->frame(), Rect(20, 40, 200, 60));
    EXPECT_EQ(completions, std::vector<bool> { true });
}

TEST_F(Animation, DelayHoldsTheStartValue)
{
    // The progress bar's end animation: 0.3 s delay, 0.25 s ease-out, then hidden.
    auto bar = View::make({ 0, 0, 100, 2 });
    // scale(1, 1.5) puts 1.5 in the d entry, which is the entry the test reads back.
    bar->setTransform(AffineTransform::scale(1, 1.5));
    bool hidden = false;
    View::animateWithDuration(
        0.25, 0.3, AnimationOptionCurveEaseOut, [&] { bar->setTransform(AffineTransform::scale(1, 1.4)); }, [&](bool) {
        bar->setHidden(true);
        hidden = true; });
    // 0.29 s is still inside the 0.3 s delay, so the start value must hold exactly.
    loop->advance(0.29);
    EXPECT_DOUBLE_EQ(bar->transform().d, 1.5);
    // 0.29 + 0.13 = 0.42 s, which is 0.12 s into the 0.25 s run: partway, and the completion must
    // not have run yet.
    loop->advance(0.13);
    EXPECT_LT(bar->transform().d, 1.5);
    EXPECT_GT(bar->transform().d, 1.4);
    EXPECT_FALSE(hidden);
    // 0.56 s is past the 0.55 s end (delay plus duration). The completion has run within advance
    // itself, with no runPending.
    loop->advance(0.14);
    EXPECT_NEAR(bar->transform().d, 1.4, 1e-12);
    EXPECT_TRUE(hidden);
    EXPECT_TRUE(bar->isHidden());
}

// Starting a second animation on the same property while the first is mid-way ends the first with
// finished false. The second then runs its full duration and ends with true.
TEST_F(Animation, ReplacedAnimationCompletesUnfinished)
{
    auto view = View::make({ 0, 0, 10, 10 });
    std::vector<std::pair<int, bool>> completions;
    View::animateWithDuration(
        1, [&] { view->setCenter({ 100, 0 }); }, [&](bool finished) { completions.emplace_back(1, finished); });
    loop->advance(0.5);
    View::animateWithDuration(
        1, [&] { view->setCenter({ 0, 100 }); }, [&](bool finished) { completions.emplace_back(2, finished); });
    // Only the replaced animation's completion can have run at this point, and it must say
    // unfinished.
    loop->runPending();
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0], std::make_pair(1, false));
    // 1.1 s after the second animation began, which is past its 1 s end.
    loop->advance(1.1);
    EXPECT_EQ(view->center(), (Point { 0, 100 }));
    ASSERT_EQ(completions.size(), 2u);
    EXPECT_EQ(completions[1], std::make_pair(2, true));
}

// An alpha set outside any animation block ends the running alpha animation. The value stays at
// 0.7 instead of going on to 0, and the completion reports false.
TEST_F(Animation, PlainSetStopsARunningAnimation)
{
    auto view = View::make({ 0, 0, 10, 10 });
    std::vector<bool> completions;
    View::animateWithDuration(
        1, [&] { view->setAlpha(0); }, [&](bool finished) { completions.push_back(finished); });
    loop->advance(0.3);
    view->setAlpha(0.7);
    loop->advance(1);
    EXPECT_DOUBLE_EQ(view->alpha(), 0.7);
    EXPECT_EQ(completions, std::vector<bool> { false });
}

// A block that changes nothing still calls its completion once delay plus duration (0.55 s) has
// passed. It has not run at 0.5 s and has run at 0.6 s; adding `finished` counts only true calls.
TEST_F(Animation, BlockWithoutChangesStillCompletesAfterItsTime)
{
    int completed = 0;
    View::animateWithDuration(
        0.25, 0.3, AnimationOptionCurveEaseOut, [] {}, [&](bool finished) { completed += finished; });
    loop->advance(0.5);
    EXPECT_EQ(completed, 0);
    loop->advance(0.1);
    EXPECT_EQ(completed, 1);
}

// Rotations are interpolated by angle. Halfway through a quarter turn the first column must still
// have length 1 at angle π/4. Entry-by-entry mixing of identity and rotation(π/2) would give a = b
// = 0.5, a length of about 0.707.
TEST_F(Animation, QuarterTurnStaysRigidHalfway)
{
    auto view = View::make({ 0, 0, 10, 20 });
    View::animateWithDuration(1, 0, AnimationOptionCurveLinear, [&] { view->setTransform(AffineTransform::rotation(std::numbers::pi / 2)); });
    loop->advance(0.5);
    auto t = view->transform();
    EXPECT_NEAR(std::hypot(t.a, t.b), 1, 1e-9) << "interpolated as a rotation, not entry by entry";
    EXPECT_NEAR(std::atan2(t.b, t.a), std::numbers::pi / 4, 1e-3);
}

// One rotation key-path row: the transform set first and the angle then written through
// "transform.rotation.z".
struct RotationCase {
    const char* name;
    AffineTransform start;
    double angle;
};

class RotationKeyPath : public UiTest, public testing::WithParamInterface<RotationCase> { };

// Writing the rotation key path replaces only the turn. Column lengths (scale) and translation
// must survive. Reading it back gives the written angle normalised through atan2(sin, cos), so an
// angle of π reads back as about π.
TEST_P(RotationKeyPath, SetKeepsScaleAndTranslation)
{
    auto view = View::make({ 0, 0, 10, 10 });
    auto start = GetParam().start;
    view->setTransform(start);
    view->setLayerValueForKeyPath(GetParam().angle, "transform.rotation.z");
    auto t = view->transform();
    EXPECT_NEAR(view->layerValueForKeyPath("transform.rotation.z"), std::atan2(std::sin(GetParam().angle), std::cos(GetParam().angle)), 1e-12);
    // hypot(a, b) and hypot(c, d) are the lengths of the two columns. For FromStretched, lengths 1
    // and 1.5 must stay the same after a −π/2 turn.
    EXPECT_NEAR(std::hypot(t.a, t.b), std::hypot(start.a, start.b), 1e-12);
    EXPECT_NEAR(std::hypot(t.c, t.d), std::hypot(start.c, start.d), 1e-12);
    EXPECT_EQ(t.tx, start.tx);
    EXPECT_EQ(t.ty, start.ty);
}

// FromQuarterTurn writes a tiny angle over an existing quarter turn, and FromScaledAndMoved writes
// π over a scale of 2 with translation (5, 7).
INSTANTIATE_TEST_SUITE_P(Transforms, RotationKeyPath, testing::Values(RotationCase { "FromIdentity", AffineTransform::identity(), std::numbers::pi / 2 }, RotationCase { "FromQuarterTurn", AffineTransform::rotation(std::numbers::pi / 2), 0.0001 }, RotationCase { "FromStretched", AffineTransform { 1, 0, 0, 1.5, 0, 0 }, -std::numbers::pi / 2 }, RotationCase { "FromScaledAndMoved", AffineTransform { 2, 0, 0, 2, 5, 7 }, std::numbers::pi }), testsupport::CaseName());

// Reading the key path gives the signed angle of the current transform: a −π/2 turn reads −π/2,
// not 3π/2.
TEST_F(Animation, RotationKeyPathReadsTheTransformAngle)
{
    auto view = View::make({ 0, 0, 10, 10 });
    view->setTransform(AffineTransform::rotation(-std::numbers::pi / 2));
    EXPECT_NEAR(view->layerValueForKeyPath("transform.rotation.z"), -std::numbers::pi / 2, 1e-12);
}

} // namespace

// Many views in one animation, as a bar fades in its items: each keeps a track of its own,
// and what happens to one of them leaves the others alone.
struct ManyViewsCase {
    const char* name;
    std::function<void(std::vector<std::shared_ptr<View>>&)> inBlock; // after every view was set to 1
    // Runs at 0.125 s, halfway through the 0.25 s fade.
    std::function<void(std::vector<std::shared_ptr<View>>&)> midway;
    // Running animations expected right after `midway`; the table uses 2000, one per view, when no
    // track has been ended.
    size_t runningAfterMidway;
    // Final alpha expected for views.front(), whichever view is first in the vector by then.
    double firstAlpha;
    // The finished flag expected on the block's single completion.
    bool finished;
};

class ManyViewsAnimation : public UiTest, public testing::WithParamInterface<ManyViewsCase> { };

// Fades 2000 subviews of one parent from 0 to 1 in a single linear 0.25 s block. It then checks
// the running count after `midway`, that every view's animation has ended after 0.275 s, the first
// view's value, every other view at exactly 1, and one completion for the whole block.
TEST_P(ManyViewsAnimation, EachViewMovesOnItsOwnTrack)
{
    constexpr size_t count = 2000;
    const auto& c = GetParam();
    auto parent = View::make({ 0, 0, 375, 44 });
    std::vector<std::shared_ptr<View>> views;
    for (size_t i = 0; i < count; ++i) {
        views.push_back(View::make({ static_cast<double>(i), 0, 10, 10 }));
        parent->addSubview(views.back());
        views.back()->setAlpha(0);
    }
    std::vector<bool> completions;
    View::animateWithDuration(
        0.25, 0, AnimationOptionCurveLinear, [&] {
            for (auto& view : views)
                view->setAlpha(1);
            // Runs after every view has been set to 1, so a second set of the first view inside
            // the same block becomes that view's target (0.25 in the second case).
            if (c.inBlock)
                c.inBlock(views); }, [&](bool finished) { completions.push_back(finished); });
    loop->advance(0.125);
    // The last view is the one to check midway: it is never the one the cases change.
    EXPECT_NEAR(views.back()->alpha(), 0.5, 0.05);
    if (c.midway)
        c.midway(views);
    EXPECT_EQ(View::runningAnimationCount(), c.runningAfterMidway);
    loop->advance(0.15);
    loop->runPending();
    EXPECT_EQ(View::runningAnimationCount(), 0u);
    // In the removal case the erased view is no longer in the vector, so front() is the former
    // second view and is expected at 1.
    EXPECT_DOUBLE_EQ(views.front()->alpha(), c.firstAlpha);
    EXPECT_TRUE(std::all_of(views.begin() + 1, views.end(), [](auto& view) { return view->alpha() == 1; })) << "every other view reached its target";
    // The block completes once however many tracks it has. In the table, stopping, removing or
    // replacing just one track makes it report false.
    EXPECT_EQ(completions, std::vector<bool> { c.finished });
}

// Five cases cover plain completion, a second change in the block, a plain set midway, a view
// removed midway, and a new animation midway.
INSTANTIATE_TEST_SUITE_P(Cases, ManyViewsAnimation,
    testing::Values(ManyViewsCase { "AllReachTheTarget", {}, {}, 2000, 1, true },
        ManyViewsCase { "ASecondChangeInTheBlockIsTheTarget", [](auto& views) { views.front()->setAlpha(0.25); }, {}, 2000, 0.25, true },
        ManyViewsCase { "APlainSetStopsThatViewOnly", {}, [](auto& views) { views.front()->setAlpha(0.3); }, 1999, 0.3, false },
        ManyViewsCase { "AViewThatGoesAwayEndsItsTrackOnly", {}, [](auto& views) {
            views.front()->removeFromSuperview();
            views.erase(views.begin()); }, 1999, 1, false },
        ManyViewsCase { "ANewAnimationReplacesOneTrack", {}, [](auto& views) { View::animateWithDuration(0.05, [&] { views.front()->setAlpha(0.6); }); }, 2000, 0.6, false }),
    testsupport::CaseName());

// A window host with a frame clock the test turns by hand: the steps asked for wait for the
// next frame the test runs.
class FrameClockHost : public WindowHost {
public:
    // With offersFrames false the host refuses every step it is offered.
    explicit FrameClockHost(bool offersFrames)
        : m_offersFrames(offersFrames)
    {
    }
    // Returning false tells the caller that no frame is coming. In the ATimerStepsItWithoutFrames
    // case the animation is then expected to be stepped by a timer.
    bool callBeforeNextFrame(std::function<void()> step) override
    {
        if (!m_offersFrames)
            return false;
        m_steps.push_back(std::move(step));
        return true;
    }
    // The queue is swapped out before the steps run. Any step queued while they run waits for the
    // next runFrame, and the loop never walks a vector that is growing.
    void runFrame()
    {
        auto steps = std::exchange(m_steps, {});
        for (auto& step : steps)
            step();
    }
    // Number of steps still waiting for a frame.
    size_t waitingSteps() const { return m_steps.size(); }

private:
    bool m_offersFrames;
    std::vector<std::function<void()>> m_steps;
};

struct FramePacingCase {
    std::string name;
    // Passed to the FrameClockHost constructor to choose whether the host accepts frame steps.
    bool hostOffersFrames;
    // Turns of the clock, each followed by a frame when `frameAfter` says so.
    std::vector<std::pair<double, bool>> turns;
    // The view's alpha after each turn (a linear fade from 0 to 1 over 0.2 s).
    std::vector<double> alphas;
    // The completion's finished flag expected after the final runPending.
    bool completed;
};

class AnimationFramePacing : public UiTest, public testing::WithParamInterface<FramePacingCase> { };

// Installs the hand-turned host, then fades alpha 0 to 1 linearly over 0.2 s. Each turn advances
// the loop, runs a frame if asked, and checks alpha within 1e-3. The host is uninstalled at the
// end.
TEST_P(AnimationFramePacing, StepsComeWithTheWindowsFramesWhenItHasThem)
{
    const auto& c = GetParam();
    auto host = std::make_shared<FrameClockHost>(c.hostOffersFrames);
    WindowHost::install(host);
    auto view = View::make({ 0, 0, 10, 10 });
    view->setAlpha(0);
    bool completed = false;
    View::animateWithDuration(
        0.2, 0, AnimationOptionCurveLinear, [&] { view->setAlpha(1); }, [&](bool finished) { completed = finished; });
    for (size_t i = 0; i < c.turns.size(); ++i) {
        loop->advance(c.turns[i].first);
        if (c.turns[i].second)
            host->runFrame();
        // The turn index in the message shows which step of the table failed.
        EXPECT_NEAR(view->alpha(), c.alphas[i], 1e-3) << "after turn " << i;
    }
    loop->runPending();
    EXPECT_EQ(completed, c.completed);
    WindowHost::install(nullptr);
}

// Worked through for AWindowsFramesStepIt: after 0.03 s with no frame alpha is still 0. At 0.05 s
// a frame shows 0.05 / 0.2 = 0.25, and at 0.06 s another shows 0.3. At 0.21 s the frame falls past
// the end, giving 1. Without frames, 0.05 s gives 0.25 and 0.21 s gives 1. With frames that never
// run, 0.05 s holds 0 and 0.35 s still ends at 1.
INSTANTIATE_TEST_SUITE_P(Hosts, AnimationFramePacing,
    testing::Values(
        // Between two frames the view holds still, however long the frame takes; each frame
        // shows the value of its own time, and the first frame past the end ends it.
        FramePacingCase { "AWindowsFramesStepIt", true, { { 0.03, false }, { 0.02, true }, { 0.01, true }, { 0.15, true } }, { 0, 0.25, 0.3, 1 }, true },
        // Without frames to follow, a timer of its own steps it at about the frames' pace.
        FramePacingCase { "ATimerStepsItWithoutFrames", false, { { 0.05, false }, { 0.16, false } }, { 0.25, 1 }, true },
        // A window whose frames stop (hidden, its clock held) still sees it end.
        FramePacingCase { "ItEndsWhenFramesStop", true, { { 0.05, false }, { 0.3, false } }, { 0, 1 }, true }),
    testsupport::CaseName());

// runFrame is never called here, so the step the first animation handed the host stays waiting.
// The second animation, started after a new loop is installed, must still reach its target from
// loop time alone.
TEST_F(Animation, AFrameThatNeverCameHoldsBackNoAnimationOnANewRunLoop)
{
    // A window that took a step for its next frame and then went away without drawing one.
    auto host = std::make_shared<FrameClockHost>(true);
    WindowHost::install(host);
    auto first = View::make({ 0, 0, 10, 10 });
    first->setAlpha(0);
    View::animateWithDuration(0.2, [&] { first->setAlpha(1); });
    // Exactly one waiting step shows the first animation asked the host for a frame.
    ASSERT_EQ(host->waitingSteps(), 1u);
    // Replaces the fixture's loop with a freshly installed manual run loop, and later advances go
    // to it.
    loop = testbackend::ManualRunLoop::install();
    auto second = View::make({ 0, 0, 10, 10 });
    second->setAlpha(0);
    View::animateWithDuration(0.2, [&] { second->setAlpha(1); });
    loop->advance(0.5);
    EXPECT_DOUBLE_EQ(second->alpha(), 1) << "the new loop steps the new animation";
    WindowHost::install(nullptr);
}
