// The two class-load hooks of the kit: progress views that hide themselves when a load is done,
// and the navigation controller that last was about to appear.
#include "KitPageFixture.h"
#include "ui/ProgressView.h"
#include "web/kit/UINavigationController+Magical.h"
#include "web/kit/UIProgressView+WKWebView.h"
#include "web/kit/WKAppManager.h"

namespace {

using namespace kitpagetest;
using Hook = UIProgressView_WKWebView;

// A kit page that counts the navigation-item updates it is asked for.
class CountingPage final : public ZBNWebViewController {
public:
    // Counts each call before passing it on to the base page, so a test can tell whether the bar's
    // end-of-load path asked the page to refresh its navigation items, and how many times.
    void updateNavigationItems() override
    {
        ++updates;
        ZBNWebViewController::updateNavigationItems();
    }
    int updates { 0 };
};

class ProgressAutoHide : public KitPageTest {
protected:
    void SetUp() override
    {
        KitPageTest::SetUp();
        // Loading animation type 1 is the progress-bar display, the same setting the ProgressBar
        // case of the at-rest tests uses.
        KXConfig::setSharedInstance(KXConfig::fromObject({ { "loadingAnimationType", 1 } }));
        m_counting = std::make_shared<CountingPage>();
        m_counting->initData();
        m_bar = ui::ProgressView::make();
        // The flag switches the bar to the self-hiding setters, and the linked controller is the
        // page the bar tells once its fade has run to the end.
        Hook::setHiddenWhenWebDidLoad(*m_bar, true);
        Hook::setWebViewController(*m_bar, m_counting);
    }

    void TearDown() override
    {
        // The bar and the page are released before the base fixture's teardown, in the reverse of
        // the order SetUp made them.
        m_bar.reset();
        m_counting.reset();
        KitPageTest::TearDown();
    }

    std::shared_ptr<CountingPage> m_counting;
    std::shared_ptr<ui::ProgressView> m_bar;
};

TEST_F(ProgressAutoHide, BothHooksAreInstalledBeforeMain)
{
    // Nothing in the fixture installs either hook, so both must already be in place by the time
    // any test body runs.
    EXPECT_TRUE(UIProgressView_WKWebView::isLoaded());
    EXPECT_TRUE(UINavigationController_Magical::isLoaded());
}

TEST_F(ProgressAutoHide, AViewWithoutTheFlagKeepsThePlatformsSetters)
{
    // The bar is made without setHiddenWhenWebDidLoad, so reaching 1.0 (plain or animated) and a
    // further second of loop time leave it shown, opaque and full.
    auto plain = ui::ProgressView::make();
    plain->setHidden(true);
    plain->setProgress(0.3f);
    EXPECT_TRUE(plain->isHidden());
    plain->setHidden(false);
    plain->setProgress(1.0f);
    plain->setProgress(1.0f, true);
    m_loop->advance(1.0);
    EXPECT_FALSE(Hook::hiddenWhenWebDidLoad(*plain));
    EXPECT_FALSE(plain->isHidden());
    EXPECT_EQ(plain->alpha(), 1.0);
    EXPECT_EQ(plain->progress(), 1.0f);
}

TEST_F(ProgressAutoHide, AFlaggedViewFadesAfterAMomentThenComesBackEmpty)
{
    // Timeline: at 0.14 s the alpha is still 1; at 0.34 s the fade is under way; at 0.54 s it is
    // past 0.15 + 0.35 = 0.50 s, and runPending drains the completion that empties the bar,
    // restores its alpha and asks the page to update once.
    m_bar->setProgress(1.0f, true);
    m_loop->advance(0.14);
    EXPECT_EQ(m_bar->alpha(), 1.0) << "the fade waits 0.15 s";
    m_loop->advance(0.2);
    EXPECT_GT(m_bar->alpha(), 0.0);
    EXPECT_LT(m_bar->alpha(), 1.0) << "fading over 0.35 s";
    EXPECT_EQ(m_counting->updates, 0);
    m_loop->advance(0.2);
    m_loop->runPending();
    EXPECT_FALSE(m_bar->isHidden());
    EXPECT_EQ(m_bar->progress(), 0.0f);
    EXPECT_EQ(m_bar->alpha(), 1.0);
    EXPECT_EQ(m_counting->updates, 1);
}

TEST_F(ProgressAutoHide, AHiddenFlaggedViewShowsWhenProgressRises)
{
    // While the flag is set, any setProgress call, animated or not, shows a hidden bar again.
    m_bar->setHidden(true);
    m_bar->setProgress(0.3f);
    EXPECT_FALSE(m_bar->isHidden());
    m_bar->setHidden(true);
    m_bar->setProgress(0.5f, true);
    EXPECT_FALSE(m_bar->isHidden());
}

TEST_F(ProgressAutoHide, AnInterruptedFadeLeavesTheViewTransparent)
{
    // The fade is 0.3 s in when a new 0.1 s opacity animation replaces it, so the resetting
    // completion never runs: progress stays at 1, alpha at 0, and the page is not told.
    m_bar->setProgress(1.0f);
    m_loop->advance(0.3);
    // Another change of the opacity takes the fade's place.
    ui::View::animateWithDuration(0.1, [bar = m_bar] { bar->setAlpha(0); });
    m_loop->advance(1.0);
    m_loop->runPending();
    EXPECT_EQ(m_bar->alpha(), 0.0);
    EXPECT_EQ(m_bar->progress(), 1.0f);
    EXPECT_EQ(m_counting->updates, 0);
    // Only the hidden state is looked at when progress rises again.
    m_bar->setProgress(0.4f);
    EXPECT_FALSE(m_bar->isHidden());
    EXPECT_EQ(m_bar->alpha(), 0.0);
}

TEST_F(ProgressAutoHide, APageThatWentIsNotTold)
{
    m_bar->setProgress(1.0f);
    // The page goes mid-fade: the bar still empties and turns opaque, but the link reads null, so
    // no page gets the update.
    m_counting.reset();
    m_loop->advance(1.0);
    m_loop->runPending();
    EXPECT_EQ(Hook::webViewController(*m_bar), nullptr);
    EXPECT_EQ(m_bar->progress(), 0.0f);
    EXPECT_EQ(m_bar->alpha(), 1.0);
}

TEST_F(ProgressAutoHide, TheLastNavigationControllerAboutToAppearIsRecorded)
{
    auto first = ui::NavigationController::make(std::make_shared<ui::ViewController>());
    // Each navigation controller that begins to appear becomes the current one. After the
    // presented one is dismissed and its last owner released, the manager reads null, so it does
    // not keep the controller alive. runPending lets the dismissal finish.
    first->beginAppearance(false);
    EXPECT_EQ(WKAppManager::sharedInstance().currentNavigationController(), first);
    auto second = ui::NavigationController::make(std::make_shared<ui::ViewController>());
    first->presentViewController(second, false);
    EXPECT_EQ(WKAppManager::sharedInstance().currentNavigationController(), second);
    first->dismissViewController(false);
    second.reset();
    m_loop->runPending();
    EXPECT_EQ(WKAppManager::sharedInstance().currentNavigationController(), nullptr);
}

} // namespace
