// The splash view on the test backend: the launch image chosen by the screen size's text (and
// decoded off the main thread), the countdown's texts second by second, skip, the removal at the
// end, and the view without a skip button.
#include "ChromeFixture.h"
#include "common/CaseName.h"

#include "chrome/KXADView.h"
#include "ui/Button.h"
#include "ui/ImageView.h"

#include <limits>

using namespace chrometest;

namespace {

// One row of the launch-image table: the case name, the screen size in points with its scale, and
// the file name expected for that size, where an empty name means no launch image is expected.
struct SizeCase {
    const char* name;
    ui::Size screen;
    double scale;
    const char* image;
};

class LaunchImageTable : public ChromeTest, public testing::WithParamInterface<SizeCase> { };

// Only rows that expect an image get a bundle file, so a row with an empty name has nothing to
// load and its image view stays empty even after the background work runs.
TEST_P(LaunchImageTable, ByTheScreenSizeText)
{
    showScreen(GetParam().screen, GetParam().scale);
    EXPECT_EQ(KXADView::launchImageNameForScreenSize(GetParam().screen), GetParam().image);
    if (*GetParam().image)
        writeBundleFile(GetParam().image, pngBytes());
    auto splash = KXADView::make({ 0, 0, 375, 667 });
    // The image is decoded off the main thread: none until the background has run.
    EXPECT_EQ(splash->imageView()->image(), nullptr);
    // The decode runs only when the queued background work is run here, which is why the image is
    // still null just before this call.
    m_loop->runPending();
    EXPECT_EQ(splash->imageView()->image() != nullptr, *GetParam().image != '\0');
    EXPECT_EQ(splash->imageView()->frame(), (ui::Rect { 0, 0, 375, 667 }));
}

// Each landscape row expects the same file as its portrait row, so width and height are matched
// either way round; 414 by 896 at scale 2 and 896 by 414 at scale 3 expect different files, and
// 400 by 700 matches no row, so it gets an empty name.
INSTANTIATE_TEST_SUITE_P(Screens, LaunchImageTable, testing::Values(SizeCase { "Phone4", { 320, 480 }, 2, "LaunchImage-700@2x.png" }, SizeCase { "Phone4Landscape", { 480, 320 }, 2, "LaunchImage-700@2x.png" }, SizeCase { "Phone5", { 320, 568 }, 2, "LaunchImage-700-568h@2x.png" }, SizeCase { "Phone6", { 375, 667 }, 2, "LaunchImage-800-667h@2x.png" }, SizeCase { "Phone6Landscape", { 667, 375 }, 2, "LaunchImage-800-667h@2x.png" }, SizeCase { "Plus", { 414, 736 }, 3, "LaunchImage-800-Portrait-736h@3x.png" }, SizeCase { "X", { 375, 812 }, 3, "LaunchImage-1100-Portrait-2436h@3x.png" }, SizeCase { "XLandscape", { 812, 375 }, 3, "LaunchImage-1100-Portrait-2436h@3x.png" }, SizeCase { "XrAtTwo", { 414, 896 }, 2, "LaunchImage-1200-Portrait-1792h@2x.png" }, SizeCase { "XsMaxAtThree", { 896, 414 }, 3, "LaunchImage-1200-Portrait-2688h@3x.png" }, SizeCase { "PadHasNone", { 768, 1024 }, 2, "" }, SizeCase { "OddWindowHasNone", { 400, 700 }, 2, "" }), testsupport::CaseName());

// One countdown length and the button titles expected at each whole second, starting with the one
// shown right after setSeconds.
struct CountdownCase {
    const char* name;
    int seconds;
    std::vector<std::string> titles; // the button's title at 0 s, 1 s, ...
};

class SplashCountdown : public ChromeTest, public testing::WithParamInterface<CountdownCase> { };

TEST_P(SplashCountdown, TitlePerSecondThenGone)
{
    // The skip button exists only with this key set; without it secondsRemainButton returns null.
    configure({ { "isSupportShowSplashSkipButton", true } });
    auto splash = KXADView::make({ 0, 0, 375, 667 });
    m_window->addSubview(splash);
    splash->setSeconds(GetParam().seconds);
    auto button = splash->secondsRemainButton();
    ASSERT_NE(button, nullptr);
    // The button sits at x 295 with width 60, so its right edge is at 355, 20 points in from the
    // 375-point-wide splash.
    EXPECT_EQ(button->frame(), (ui::Rect { 295, 50, 60, 25 }));
    // For 3 seconds the titles are 3, 2 and 1, and the view is removed after the third advance.
    // Zero and negative counts show their number once and the view goes after one second.
    for (const auto& title : GetParam().titles) {
        EXPECT_EQ(splash->superview(), m_window);
        EXPECT_EQ(button->currentTitle(), title);
        m_loop->advance(1);
    }
    EXPECT_EQ(splash->superview(), nullptr);
    // After the end the timer is released, not just stopped.
    EXPECT_FALSE(splash->timer());
    // A further 5 seconds leave no scheduled work, so nothing keeps ticking after removal.
    m_loop->advance(5);
    EXPECT_EQ(m_loop->pendingCount(), 0u);
}

// The smallest int is shown as written and is followed by removal after one second, like the other
// counts below one.
INSTANTIATE_TEST_SUITE_P(Lengths, SplashCountdown, testing::Values(CountdownCase { "Three", 3, { "3 跳过", "2 跳过", "1 跳过" } }, CountdownCase { "One", 1, { "1 跳过" } }, CountdownCase { "Zero", 0, { "0 跳过" } }, CountdownCase { "Negative", -2, { "-2 跳过" } }, CountdownCase { "Smallest", std::numeric_limits<int>::min(), { "-2147483648 跳过" } }), testsupport::CaseName());

// Tapping skip removes the view at once, but the countdown keeps running: the title reads 2 after
// one second, and the timer is gone after the remaining two.
TEST_F(ChromeTest, SplashSkipRemovesAtOnceAndTheCountEndsUnseen)
{
    configure({ { "isSupportShowSplashSkipButton", true } });
    auto splash = KXADView::make({ 0, 0, 375, 667 });
    m_window->addSubview(splash);
    splash->setSeconds(3);
    tap(splash->secondsRemainButton()->frame().center());
    EXPECT_EQ(splash->superview(), nullptr);
    m_loop->advance(1);
    EXPECT_EQ(splash->secondsRemainButton()->currentTitle(), "2 跳过");
    m_loop->advance(2);
    EXPECT_FALSE(splash->timer());
}

// Without the skip-button key there is no button, yet the view is still removed when the 2 seconds
// run out.
TEST_F(ChromeTest, SplashWithoutSkipButtonStillGoes)
{
    auto splash = KXADView::make({ 0, 0, 375, 667 });
    m_window->addSubview(splash);
    EXPECT_EQ(splash->secondsRemainButton(), nullptr);
    splash->setSeconds(2);
    m_loop->advance(1);
    EXPECT_NE(splash->superview(), nullptr);
    m_loop->advance(1);
    EXPECT_EQ(splash->superview(), nullptr);
}

TEST_F(ChromeTest, SplashRestartsOnNewSeconds)
{
    configure({ { "isSupportShowSplashSkipButton", true } });
    auto splash = KXADView::make({ 0, 0, 375, 667 });
    m_window->addSubview(splash);
    splash->setSeconds(2);
    m_loop->advance(1.5);
    splash->setSeconds(3);
    EXPECT_EQ(splash->secondsRemainButton()->currentTitle(), "3 跳过");
    m_loop->advance(2.9);
    EXPECT_NE(splash->superview(), nullptr);
    m_loop->advance(0.2);
    EXPECT_EQ(splash->superview(), nullptr);
}

} // namespace
