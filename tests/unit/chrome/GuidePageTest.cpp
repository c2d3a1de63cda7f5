// The guide pages on the test backend: the parts the image constructor builds, page dots that
// follow each kind of paging input, skip, the last-page tap, the enter button only when
// configured, the end-of-guide swipe rules, a completion in place of the fade, the video guide
// without a decoder, and no timer left once the guide is gone.
#include "ChromeFixture.h"
#include "common/CapturedLog.h"
#include "common/CaseName.h"
#include "common/ScratchFolder.h"

#include "chrome/VHGifImageOperation.h"
#include "chrome/VHGuidePageHUD.h"
#include "ui/Button.h"
#include "ui/GestureRecognizer.h"
#include "ui/ImageView.h"
#include "ui/MoviePlayerController.h"
#include "ui/PageControl.h"

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

using namespace chrometest;

namespace {

// Fixture for the guide tests. It inherits the screen set in SetUp, which is 375 x 667 at scale 2,
// so every guide built at that size fills the window exactly. The settle wait of 0.35 s is longer
// than the 0.3 s settling that the swipe tests count on, so after settle() the page has come to
// rest.
class Guide : public ChromeTest {
public:
    // Waits out a settling of the pages.
    void settle() { m_loop->advance(0.35); }

protected:
    // Names the pages "guide0" to "guide{n-1}", so show(3) asks for guide0, guide1 and guide2.
    // Tests that want a picture on a page write a bundle file with that name first.
    std::shared_ptr<VHGuidePageHUD> show(size_t pages, bool buttonIsHidden = false)
    {
        std::vector<std::string> names;
        for (size_t i = 0; i < pages; ++i)
            names.push_back("guide" + std::to_string(i));
        // With buttonIsHidden false, the skip button, the last-page tap and (when configured) the
        // enter button are present. The end-of-guide swipe tests pass true instead.
        auto guide = VHGuidePageHUD::vh_initWithFrame({ 0, 0, 375, 667 }, names, buttonIsHidden);
        // The guide must be in the window so that taps, keys and scrolls sent to m_window reach
        // it, and so that a GIF page can run its timer.
        m_window->addSubview(guide);
        return guide;
    }
    // Waits 0.51 s and then reports whether the guide has left its superview. Callers use it both
    // ways: a false result means the guide is still up after longer than a fade takes.
    bool dismissedAfterFade(const std::shared_ptr<VHGuidePageHUD>& guide)
    {
        m_loop->advance(0.51);
        return guide->superview() == nullptr;
    }
};

// Page 0 has PNG bytes and becomes a still image view. Page 1 has a two-frame GIF and becomes a
// GIF view. Page 2 has no file at all.
TEST_F(Guide, BuildsPagesSkipButtonAndDots)
{
    writeBundleFile("guide0", pngBytes());
    writeBundleFile("guide1", makeGif(4, 4, { { 0, 5 }, { 1, 5 } }));
    auto guide = show(3);
    // Lets the background decodes come back before the pages are checked.
    m_loop->runPending();
    ASSERT_EQ(guide->pages().size(), 3u);
    EXPECT_NE(std::dynamic_pointer_cast<ui::ImageView>(guide->pages()[0]), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<VHGifImageOperation>(guide->pages()[1]), nullptr);
    // No file and no image: an empty page over the grey.
    auto missing = std::dynamic_pointer_cast<ui::ImageView>(guide->pages()[2]);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->image(), nullptr);
    // Pages sit side by side at multiples of the width: page 2 starts at x = 2 × 375 = 750.
    EXPECT_EQ(guide->pages()[2]->frame(), (ui::Rect { 750, 0, 375, 667 }));
    // The content spans all pages: 3 × 375 = 1125 wide and the full 667 high.
    EXPECT_EQ(guide->guideScrollView()->contentSize(), (ui::Size { 1125, 667 }));
    EXPECT_EQ(guide->guideScrollView()->backgroundColor(), ui::Color::gray(2.0 / 3));
    // These numbers hold for a 375-wide frame. SkipButtonTopFollowsTheWidth checks other numbers
    // for a 414-wide frame.
    EXPECT_EQ(guide->skipButton()->frame(), (ui::Rect { 290, 47.5, 50, 25 }));
    EXPECT_EQ(guide->skipButton()->currentTitle(), "跳过");
    EXPECT_EQ(guide->imagePageControl()->numberOfPages(), 3);
    // The dots are the last subview, so they draw above the pages and the skip button.
    EXPECT_EQ(guide->subviews().back(), guide->imagePageControl());
    // The image array stays empty when the buttons are shown. EndOfGuideSwipe expects it to be set
    // when they are hidden.
    EXPECT_FALSE(guide->imageArray().has_value());
    // SetUp configured an empty object, so no enter button is made.
    EXPECT_EQ(guide->enterButton(), nullptr);
}

// Pages whose names find no file in the bundle show grey; one log line names them, so that the
// bundle's author learns which pictures are missing. Pages that have theirs are not named.
TEST_F(Guide, PagesWithoutTheirPicturesAreNamedInTheLog)
{
    // Page 0 is found under its @2x.png name and page 1 under its bare name. Pages 2 and 3 have
    // nothing, so the expected line names only those two.
    writeBundleFile("guide0@2x.png", pngBytes());
    writeBundleFile("guide1", makeGif(4, 4, { { 0, 5 }, { 1, 5 } }));
    // A log of its own, so only lines written from here on are seen.
    testsupport::CapturedLog log;
    auto guide = show(4);
    m_loop->runPending();
    // Three right-arrow presses, each settled, walk from page 0 to page 3. Each missing page
    // therefore comes near the screen, yet a single line naming both is still expected.
    for (int i = 0; i < 3; ++i) {
        m_window->handleKey(ui::View::Key::Right);
        settle();
    }
    std::vector<std::string> guideLines;
    for (const auto& line : log.lines()) {
        // Keeps only the guide's own lines and ignores whatever else the run logs.
        if (line.starts_with("guide:"))
            guideLines.push_back(line);
    }
    EXPECT_EQ(guideLines, (std::vector<std::string> { "guide: no picture in the bundle for guide2, guide3 (NAME@2x.png, or NAME, NAME.png, NAME@3x.png); those pages show grey" }));
}

// Every page here is a PNG, so each page is an image view and the cast in the image lambda always
// finds one.
TEST_F(Guide, PagesAreDecodedOffTheMainThreadAsTheyNearTheScreenAndLetGoFarFromIt)
{
    for (int i = 0; i < 5; ++i)
        writeBundleFile("guide" + std::to_string(i), pngBytes());
    auto guide = show(5);
    // A page counts as decoded when its image view holds an image.
    auto image = [&](size_t page) { return std::dynamic_pointer_cast<ui::ImageView>(guide->pages()[page])->image() != nullptr; };
    // Built, the guide has decoded nothing: the decodes wait for the background.
    for (size_t page = 0; page < 5; ++page)
        EXPECT_FALSE(image(page)) << "page " << page;
    // Runs the background decodes that the first page and its neighbour asked for.
    m_loop->runPending();

    // On each page: that page and its neighbours are decoded, only it is drawn.
    for (size_t current = 0; current < 5; ++current) {
        for (size_t page = 0; page < 5; ++page) {
            // A page is near when it lies within one of the current page. The unsigned test page +
            // 1 >= current avoids computing current − 1 at page 0. Example: on page 2, pages 1, 2
            // and 3 are near, and 0 and 4 are not.
            const bool near = page + 1 >= current && page <= current + 1;
            EXPECT_EQ(image(page), near) << "on page " << current << ", page " << page;
            // Only the current page is drawn; every other page is hidden, decoded or not.
            EXPECT_EQ(guide->pages()[page]->isHidden(), page != current) << "on page " << current << ", page " << page;
        }
        // Moves on one page for the next pass of the loop.
        m_window->handleKey(ui::View::Key::Right);
        settle();
    }
}

// A taller, wider frame that is never added to the window; only the computed frame is read.
TEST_F(Guide, SkipButtonTopFollowsTheWidth)
{
    auto guide = VHGuidePageHUD::vh_initWithFrame({ 0, 0, 414, 896 }, { "guide0" }, false);
    const ui::Rect frame = guide->skipButton()->frame();
    // Compared within a tolerance because the position is worked out from the width with
    // fractions.
    EXPECT_NEAR(frame.x(), 321.2, 1e-9);
    EXPECT_NEAR(frame.y(), 51.4, 1e-9);
}

// One paging input: a function that drives the window (given the test so that it can settle), and
// the page the dots must show afterwards.
struct PagingCase {
    const char* name;
    std::function<void(ChromeTest&, ui::Window&)> input;
    long page;
};

// Runs each PagingCase on a fresh three-page guide with the buttons shown.
class GuidePaging : public Guide, public testing::WithParamInterface<PagingCase> { };

// A finger drag across the guide, and the same distance on a touchpad (a stop ends the swipe).
void drag(ui::Window& w, double fromX, double toX)
{
    // Three pointer events: down, a move to the midpoint, then the end point. Unlike the fixture's
    // drag it has no step count, and the lambdas below call this one.
    w.handlePointer(ui::TouchPhase::Began, { fromX, 300 });
    w.handlePointer(ui::TouchPhase::Moved, { (fromX + toX) / 2, 300 });
    w.handlePointer(ui::TouchPhase::Moved, { toX, 300 });
    w.handlePointer(ui::TouchPhase::Ended, { toX, 300 });
}
void swipe(ui::Window& w, double distance)
{
    // Ten scroll events of a tenth of the distance each, so swipe(w, 50) sends ten steps of 5. A
    // final zero event with the last flag set ends the swipe.
    for (int i = 0; i < 10; ++i)
        w.handleScroll({ 100, 100 }, { distance / 10, 0, true, false });
    w.handleScroll({ 100, 100 }, { 0, 0, true, true });
}
// Starts on the middle of three pages, so a drag may turn either way.
void toMiddle(ChromeTest& test, ui::Window& w)
{
    // One right-arrow press and a settle put the guide on page 1 of 3.
    w.handleKey(ui::View::Key::Right);
    // The cast reaches settle(), which belongs to Guide; it holds because every caller is a
    // GuidePaging test.
    static_cast<Guide&>(test).settle();
}

// Applies the case's input, settles, then checks both the dots and the scroll offset.
TEST_P(GuidePaging, DotsFollowThePage)
{
    auto guide = show(3);
    GetParam().input(*this, *m_window);
    settle();
    EXPECT_EQ(guide->imagePageControl()->currentPage(), GetParam().page);
    // The offset is the page times the width: page 2 rests at 750.
    EXPECT_EQ(guide->guideScrollView()->contentOffset().x, 375.0 * double(GetParam().page));
    // Buttons shown: reaching the last page ends nothing.
    EXPECT_TRUE(!dismissedAfterFade(guide));
}

// A drag of 150 points leftwards, more than a fifth of 375 (75), turns to page 1.
INSTANTIATE_TEST_SUITE_P(Inputs, GuidePaging, testing::Values(PagingCase { "DragLeft", [](ChromeTest&, ui::Window& w) {
                                                                              w.handlePointer(ui::TouchPhase::Began, { 300, 300 });
                                                                              w.handlePointer(ui::TouchPhase::Moved, { 250, 300 });
                                                                              w.handlePointer(ui::TouchPhase::Moved, { 150, 300 });
                                                                              w.handlePointer(ui::TouchPhase::Ended, { 150, 300 });
                                                                          },
                                                                  1 },
                                                  PagingCase { "ShortDragStays", [](ChromeTest&, ui::Window& w) {
                                                                  // Only 50 points, below the 75 needed, so the guide
                                                                  // stays on page 0.
                                                                  w.handlePointer(ui::TouchPhase::Began, { 300, 300 });
                                                                  w.handlePointer(ui::TouchPhase::Moved, { 250, 300 });
                                                                  w.handlePointer(ui::TouchPhase::Ended, { 250, 300 });
                                                              },
                                                      0 },
                                                  PagingCase { "DragRightAtTheFirstPageStays", [](ChromeTest&, ui::Window& w) {
                                                                  // A 250-point drag to the right on the first page
                                                                  // has no earlier page to turn to.
                                                                  w.handlePointer(ui::TouchPhase::Began, { 50, 300 });
                                                                  w.handlePointer(ui::TouchPhase::Moved, { 300, 300 });
                                                                  w.handlePointer(ui::TouchPhase::Ended, { 300, 300 });
                                                              },
                                                      0 },
                                                  PagingCase { "WheelNotchDown", [](ChromeTest&, ui::Window& w) { w.handleScroll({ 100, 100 }, { 0, 1, false, false }); }, 1 }, PagingCase { "TouchpadSwipe", [](ChromeTest&, ui::Window& w) {
                                                                                                                                                                                                // Ten steps of 12 make 120 points, above 75, so the
                                                                                                                                                                                                // swipe turns to page 1.
                                                                                                                                                                                                for (int i = 0; i < 10; ++i)
                                                                                                                                                                                                    w.handleScroll({ 100, 100 }, { 12, 0, true, false });
                                                                                                                                                                                                w.handleScroll({ 100, 100 }, { 0, 0, true, true });
                                                                                                                                                                                            },
                                                                                                                                                                                    1 },
                                                  PagingCase { "ArrowKeys", [](ChromeTest& test, ui::Window& w) {
                                                                  // Three presses on three pages stop at page 2. The
                                                                  // last press is settled by the test body after the
                                                                  // input returns.
                                                                  w.handleKey(ui::View::Key::Right);
                                                                  static_cast<Guide&>(test).settle();
                                                                  w.handleKey(ui::View::Key::Right);
                                                                  static_cast<Guide&>(test).settle();
                                                                  w.handleKey(ui::View::Key::Right);
                                                              },
                                                      2 },
                                                  // A fifth of the width turns a page; less stays, whichever way.
                                                  PagingCase { "ShortDragsFromTheMiddleStay", [](ChromeTest& test, ui::Window& w) {
                                                                  // 50 points left, then 50 points right: each is
                                                                  // below 75, so the guide stays on page 1.
                                                                  toMiddle(test, w);
                                                                  drag(w, 300, 250);
                                                                  static_cast<Guide&>(test).settle();
                                                                  drag(w, 100, 150);
                                                              },
                                                      1 },
                                                  PagingCase { "LongDragRightFromTheMiddleTurnsBack", [](ChromeTest& test, ui::Window& w) {
                                                                  toMiddle(test, w);
                                                                  // 150 points to the right from the middle turns back
                                                                  // to page 0.
                                                                  drag(w, 50, 200);
                                                              },
                                                      0 },
                                                  PagingCase { "LongDragLeftFromTheMiddleTurnsOn", [](ChromeTest& test, ui::Window& w) {
                                                                  toMiddle(test, w);
                                                                  // 150 points to the left from the middle turns on to
                                                                  // page 2.
                                                                  drag(w, 300, 150);
                                                              },
                                                      2 },
                                                  PagingCase { "ShortSwipesFromTheMiddleStay", [](ChromeTest& test, ui::Window& w) {
                                                                  toMiddle(test, w);
                                                                  // Swipes of 50 each way are both below 75, so the
                                                                  // guide stays on page 1.
                                                                  swipe(w, 50);
                                                                  static_cast<Guide&>(test).settle();
                                                                  swipe(w, -50);
                                                              },
                                                      1 },
                                                  PagingCase { "LongSwipeBackFromTheMiddleTurnsBack", [](ChromeTest& test, ui::Window& w) {
                                                                  toMiddle(test, w);
                                                                  // A swipe of −150 goes back to page 0, while a
                                                                  // positive swipe (TouchpadSwipe) goes forward.
                                                                  swipe(w, -150);
                                                              },
                                                      0 }),
    testsupport::CaseName());

// After 0.3 s the fade has reached alpha 0, but the guide is still in its superview. The removal
// comes within the next 0.51 s.
TEST_F(Guide, SkipFadesOutAndRemoves)
{
    auto guide = show(2);
    tap(guide->skipButton()->frame().center());
    m_loop->advance(0.3);
    EXPECT_EQ(guide->alpha(), 0);
    EXPECT_NE(guide->superview(), nullptr);
    EXPECT_TRUE(dismissedAfterFade(guide));
}

// The completion is called once, right at the tap. There is no fade and no removal: alpha stays 1
// and the guide stays in the window.
TEST_F(Guide, CompletionReplacesTheFade)
{
    auto guide = show(2);
    int called = 0;
    guide->setCompletion([&] { ++called; });
    tap(guide->skipButton()->frame().center());
    EXPECT_EQ(called, 1);
    EXPECT_FALSE(dismissedAfterFade(guide));
    EXPECT_EQ(guide->alpha(), 1);
}

// Two pages, so page 1 is the last one.
TEST_F(Guide, TapOnTheLastPageEndsIt)
{
    auto guide = show(2);
    // A tap on the first page does nothing.
    tap({ 100, 300 });
    EXPECT_FALSE(dismissedAfterFade(guide));
    // The right arrow and a settle bring the guide to the last page, where a tap counts.
    m_window->handleKey(ui::View::Key::Right);
    settle();
    tap({ 100, 300 });
    // Exactly one log line for the one tap.
    EXPECT_EQ(loggedCount("last image tap."), 1u);
    EXPECT_TRUE(dismissedAfterFade(guide));
}

// Whether the enter button is switched on in the configuration.
struct EnterCase {
    const char* name;
    bool configured;
};

class GuideEnterButton : public Guide, public testing::WithParamInterface<EnterCase> { };

TEST_P(GuideEnterButton, OnlyWhenConfiguredOnTheLastPage)
{
    // The colour "#FF0000" must reach the title and the border as {1, 0, 0, 1}.
    configure({ { "supportGuideEnterMainPageButton", GetParam().configured }, { "guideEnterMainPageButtonColor", "#FF0000" } });
    // With a single page, that page is the last, which is where the button goes.
    auto guide = show(1);
    if (!GetParam().configured) {
        EXPECT_EQ(guide->enterButton(), nullptr);
        return;
    }
    auto enter = guide->enterButton();
    ASSERT_NE(enter, nullptr);
    // The button lives on the last page, not on the guide, so it scrolls with that page.
    EXPECT_EQ(enter->superview(), guide->pages().back());
    // Centred with a width of 150: x = (375 − 150) / 2 = 112.5. Its top is at 0.8 of the height
    // and its height is 0.06 of it.
    EXPECT_EQ(enter->frame(), (ui::Rect { 112.5, 0.8 * 667, 150, 0.06 * 667 }));
    EXPECT_EQ(enter->currentTitle(), "立即体验");
    EXPECT_EQ(enter->titleColorForState(ui::ControlStateNormal), (ui::Color { 1, 0, 0, 1 }));
    EXPECT_EQ(enter->borderColor(), (ui::Color { 1, 0, 0, 1 }));
    EXPECT_EQ(enter->borderWidth(), 1.5);
    // Tapping it dismisses the guide through the same fade as skip.
    tap(enter->frame().center());
    EXPECT_TRUE(dismissedAfterFade(guide));
}

INSTANTIATE_TEST_SUITE_P(Config, GuideEnterButton, testing::Values(EnterCase { "Configured", true }, EnterCase { "NotConfigured", false }), testsupport::CaseName());

// endsAfter counts decelerations from 1, so 3 means the fade began after the third one.
struct SwipeCase {
    const char* name;
    size_t pages;
    bool slideInto;
    std::vector<long> decelerationPages; // the page each deceleration ends on
    size_t endsAfter; // 0: the guide stays
};

class EndOfGuideSwipe : public Guide, public testing::WithParamInterface<SwipeCase> { };

TEST_P(EndOfGuideSwipe, EndsByTheRules)
{
    const SwipeCase& c = GetParam();
    // The buttons are hidden, the only mode in which swiping past the end applies.
    auto guide = show(c.pages, true);
    // slideInto switches to the counted rule in the cases below.
    guide->setSlideInto(c.slideInto);
    ASSERT_TRUE(guide->imageArray().has_value());
    // No tap and no enter button when the buttons are hidden.
    EXPECT_TRUE(guide->pages().back()->gestureRecognizers().empty());
    // Stays 0 unless some deceleration starts the fade.
    size_t ended = 0;
    // Stops at the first deceleration that ends the guide.
    for (size_t i = 0; i < c.decelerationPages.size() && !ended; ++i) {
        // Lands on the given page as a deceleration would, which fires the end-of-guide check.
        guide->guideScrollView()->settleOnPage(c.decelerationPages[i]);
        // The settling takes 0.3 s; a dismissal then fades over 0.25 s.
        m_loop->advance(0.4);
        // After 0.4 s the 0.3 s settling is over and a fade would be 0.1 s in, so alpha below 1
        // marks a dismissal.
        if (guide->alpha() < 1)
            ended = i + 1;
    }
    EXPECT_EQ(ended, c.endsAfter);
}

// Without slideInto, the guide ends the moment it reaches the last page (second deceleration of 1,
// 2). With slideInto, both counted cases end on the third deceleration, which lands on the last
// page. Decelerations that never reach the last page (1, 0, 1) never end the guide.
INSTANTIATE_TEST_SUITE_P(Rules, EndOfGuideSwipe, testing::Values(SwipeCase { "ReachingTheLastPageEnds", 3, false, { 1, 2 }, 2 }, SwipeCase { "CountedThreePagesPageByPage", 3, true, { 1, 2, 2, 2 }, 3 }, SwipeCase { "CountedTwoPagesStraightToTheLast", 2, true, { 1, 1, 1, 1 }, 3 }, SwipeCase { "CountedStaysBeforeTheLast", 3, true, { 1, 0, 1 }, 0 }), testsupport::CaseName());

// A zero-size frame: no width to divide the offset by.
TEST_F(Guide, NoWidthStaysOnTheFirstPage)
{
    auto guide = VHGuidePageHUD::vh_initWithFrame({}, { "guide0", "guide1" }, true);
    guide->guideScrollView()->setContentOffset({ 500, 0 });
    // Calls the deceleration handler directly, since nothing animates without a size. An offset of
    // 500 still leaves the dots on page 0.
    guide->scrollViewDidEndDecelerating(*guide->guideScrollView());
    EXPECT_EQ(guide->imagePageControl()->currentPage(), 0);
}

// Zero names give no pages and no dots, but the skip button is still built and still dismisses.
TEST_F(Guide, EmptyNameListStillSkips)
{
    auto guide = show(0);
    EXPECT_TRUE(guide->pages().empty());
    EXPECT_EQ(guide->imagePageControl()->numberOfPages(), 0);
    tap(guide->skipButton()->frame().center());
    EXPECT_TRUE(dismissedAfterFade(guide));
}

// A single page that is a three-frame GIF, so it is both on screen and the last page.
TEST_F(Guide, NothingTicksOnceDismissed)
{
    writeBundleFile("guide0", makeGif(4, 4, { { 0, 5 }, { 1, 5 }, { 2, 5 } }));
    auto guide = show(1);
    auto gif = std::dynamic_pointer_cast<VHGifImageOperation>(guide->pages()[0]);
    ASSERT_NE(gif, nullptr);
    EXPECT_TRUE(gif->isTimerRunning());
    // A tap on the only page is a last-page tap and ends the guide.
    tap({ 100, 300 });
    EXPECT_TRUE(dismissedAfterFade(guide));
    EXPECT_FALSE(gif->isTimerRunning());
    gif.reset();
    guide.reset();
    // With the view and the guide gone, a second of time leaves no timer or task waiting.
    m_loop->advance(1);
    EXPECT_EQ(m_loop->pendingCount(), 0u);
}

// Still pages either side of a GIF on page 1.
TEST_F(Guide, AnAnimatedPageTicksOnlyWhileInSight)
{
    writeBundleFile("guide0", pngBytes());
    writeBundleFile("guide1", makeGif(4, 4, { { 0, 5 }, { 1, 5 }, { 2, 5 } }));
    writeBundleFile("guide2", pngBytes());
    auto guide = show(3);
    m_loop->runPending();
    auto gif = std::dynamic_pointer_cast<VHGifImageOperation>(guide->pages()[1]);
    ASSERT_NE(gif, nullptr);
    // On the still first page nothing is armed for the animated one beside it.
    EXPECT_FALSE(gif->isTimerRunning());
    // A whole second on page 0 leaves nothing pending, so the GIF's timer was never armed.
    m_loop->advance(1);
    EXPECT_EQ(m_loop->pendingCount(), 0u);

    // Brings the GIF page on screen; its timer starts and its frame index moves after one 0.06 s
    // tick.
    guide->guideScrollView()->settleOnPage(1);
    settle();
    EXPECT_TRUE(gif->isTimerRunning());
    const size_t shown = gif->index();
    m_loop->advance(0.06);
    EXPECT_NE(gif->index(), shown);

    // Going back to page 0 stops the timer again.
    guide->guideScrollView()->settleOnPage(0);
    settle();
    EXPECT_FALSE(gif->isTimerRunning());
}

// A path that does not exist. With no decoder, playback fails, but the guide still has to offer a
// way out.
TEST_F(Guide, VideoWithoutDecoderShowsTheStartButtonOverBlack)
{
    auto guide = VHGuidePageHUD::vh_initWithFrame({ 0, 0, 375, 667 }, std::string("/nowhere/intro.mp4"));
    m_window->addSubview(guide);
    auto player = guide->playerController();
    ASSERT_NE(player, nullptr);
    // The player loops one movie and shows no controls.
    EXPECT_EQ(player->repeatMode(), ui::MoviePlayerController::RepeatMode::One);
    EXPECT_EQ(player->controlStyle(), ui::MoviePlayerController::ControlStyle::None);
    EXPECT_FALSE(player->failureReason().empty());
    EXPECT_EQ(player->view()->backgroundColor(), ui::Color::black());
    auto start = guide->startButton();
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->superview(), player->view());
    // 20 in from each side (375 − 40 = 335 wide), 40 high, with its top 70 above the bottom (667 −
    // 70 = 597).
    EXPECT_EQ(start->frame(), (ui::Rect { 20, 597, 335, 40 }));
    EXPECT_EQ(start->currentTitle(), "开始体验");
    // By 0.3 s the start button is fully shown.
    m_loop->advance(0.3);
    EXPECT_EQ(start->alpha(), 1);
    // A single log line for the failed movie.
    EXPECT_EQ(m_logged.countMentioning("cannot be played"), 1u);
    tap(start->frame().center());
    EXPECT_TRUE(dismissedAfterFade(guide));
}

// Movie addresses, each spelling of a file and where its links lead: a FIFO or a device is
// refused before anything opens it (opening a FIFO waits for a writer, and with it the whole
// app); a regular file reaches the player by its resolved path, a web address as it is.
struct MovieCase {
    const char* name;
    const char* address; // "{dir}" stands for the test's folder
    const char* played; // the address the player is given, or nullptr
    const char* problem; // what the refusal says, or nullptr
};

// Each case builds its own files in a scratch folder, so the whole fixture is set up afresh.
class MovieAddress : public ChromeTest, public testing::WithParamInterface<MovieCase> { };

// Plays nothing: it keeps the addresses it was asked to prepare.
class RecordingMovieBackend final : public ui::MoviePlaybackBackend {
public:
    // Does nothing on any call; only the address handed to prepare matters.
    struct Playback final : ui::MoviePlayback {
        void play() override { }
        void pause() override { }
        void rewind() override { }
    };
    // Records the address and ignores the callbacks, so a prepared movie never reports progress or
    // failure.
    std::unique_ptr<ui::MoviePlayback> prepare(const std::string& address, Callbacks) override
    {
        prepared.push_back(address);
        return std::make_unique<Playback>();
    }
    std::vector<std::string> prepared;
};

TEST_P(MovieAddress, PlaysOnlyARegularFileWhereverItsLinksLead)
{
    const auto& c = GetParam();
    testsupport::ScratchFolder scratch("guide-movie");
    // The canonical path makes the expected played address match the resolved one exactly, even if
    // the scratch folder's path goes through a link.
    const auto dir = std::filesystem::canonical(scratch.path());
    // The FIFO takes the movie's name, so a guide that opened it would wait for a writer.
    ASSERT_EQ(::mkfifo((dir / "intro.mp4").c_str(), 0600), 0);
    std::ofstream(dir / "movie.mp4") << "not really a movie";
    std::filesystem::create_directory(dir / "folder");
    // An absolute link to the FIFO.
    std::filesystem::create_symlink(dir / "intro.mp4", dir / "link-to-fifo");
    // A relative link; it resolves inside the folder to movie.mp4.
    std::filesystem::create_symlink("movie.mp4", dir / "link-to-movie");
    // A link out of the folder to a character device.
    std::filesystem::create_symlink("/dev/zero", dir / "link-to-device");
    auto withFolder = [&](std::string text) {
        if (auto at = text.find("{dir}"); at != std::string::npos)
            text.replace(at, 5, dir.string());
        return text;
    };
    auto backend = std::make_shared<RecordingMovieBackend>();
    // With this backend installed, a movie that passes the checks is recorded rather than played.
    ui::MoviePlaybackBackend::install(backend);

    auto guide = VHGuidePageHUD::vh_initWithFrame({ 0, 0, 375, 667 }, withFolder(c.address));
    auto player = guide->playerController();
    ASSERT_NE(player, nullptr);
    // The start button is built whether or not the address is refused.
    EXPECT_NE(guide->startButton(), nullptr);
    // An accepted address leaves no failure reason. Exactly that one address is prepared, after
    // links are resolved, and the player counts as playing.
    if (c.played) {
        EXPECT_EQ(player->failureReason(), "");
        EXPECT_EQ(backend->prepared, (std::vector<std::string> { withFolder(c.played) }));
        EXPECT_TRUE(player->isPlaying());
    } else {
        // A refused address never reaches the backend, and the reason contains the case's problem
        // text.
        EXPECT_TRUE(backend->prepared.empty());
        EXPECT_NE(player->failureReason().find(c.problem), std::string::npos) << player->failureReason();
    }
    ui::MoviePlaybackBackend::install(nullptr);
}

// The scheme is matched in any letter case, with or without "localhost" and with percent-encoded
// names. Whichever spelling is used, the FIFO, the links to it and the device are refused. A link
// to the regular file is played by its target's path, and the web address is passed on unchanged.
INSTANTIATE_TEST_SUITE_P(Addresses, MovieAddress,
    testing::Values(
        MovieCase { "FifoPath", "{dir}/intro.mp4", nullptr, "is not a regular file" },
        MovieCase { "FifoFileAddress", "file://{dir}/intro.mp4", nullptr, "is not a regular file" },
        MovieCase { "FifoSchemeInCapitals", "FILE://{dir}/intro.mp4", nullptr, "is not a regular file" },
        MovieCase { "FifoSchemeInMixedCase", "fIlE://{dir}/intro.mp4", nullptr, "is not a regular file" },
        MovieCase { "FifoOnLocalhost", "FILE://localhost{dir}/intro.mp4", nullptr, "is not a regular file" },
        MovieCase { "FifoPercentEncoded", "FILE://{dir}/%69ntro.mp4", nullptr, "is not a regular file" },
        MovieCase { "LinkToTheFifo", "{dir}/link-to-fifo", nullptr, "is not a regular file" },
        MovieCase { "LinkToTheFifoSchemeInCapitals", "FILE://{dir}/link-to-fifo", nullptr, "is not a regular file" },
        MovieCase { "LinkToADevice", "File://{dir}/link-to-device", nullptr, "is not a regular file" },
        MovieCase { "DeviceSchemeInCapitals", "FILE:///dev/zero", nullptr, "is not a regular file" },
        MovieCase { "Folder", "{dir}/folder", nullptr, "is not a regular file" },
        MovieCase { "Missing", "FILE://{dir}/missing.mp4", nullptr, "does not exist" },
        MovieCase { "FileOfAnotherMachine", "file://elsewhere.test{dir}/movie.mp4", nullptr, "another machine" },
        MovieCase { "DescriptorScheme", "fd://0", nullptr, "is no file or web address" },
        MovieCase { "RegularFile", "{dir}/movie.mp4", "{dir}/movie.mp4", nullptr },
        MovieCase { "LinkToARegularFileSchemeInCapitals", "FILE://{dir}/link-to-movie", "{dir}/movie.mp4", nullptr },
        MovieCase { "WebAddress", "https://example.test/intro.mp4", "https://example.test/intro.mp4", nullptr }),
    testsupport::CaseName());

} // namespace
