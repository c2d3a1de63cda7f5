// The legacy page in the real engine does by itself what its platform view did: a page's alert,
// confirmation and prompt show as the app's panels over the window's root, titled with the
// page's host, and the answer reaches the script; a link with a new-window target loads in the
// same view; a tel: link the user clicks goes to the system and the page stays; a top-level
// load that no click started (a script setting the location) walks the declared schemes too.
#include "common/CaseName.h"
#include "common/PageInWindow.h"
#include "support/GtkTestLoop.h"
#include "support/LocalHttpServer.h"
#include "support/RecordingOpener.h"
#include "support/Xdotool.h"

#include "config/KXConfig.h"
#include "base/Bundle.h"
#include "base/RunLoop.h"
#include "gtk/GioURLOpener.h"
#include "services/Reachability.h"
#include "ui/AlertController.h"
#include "ui/ProgressOverlay.h"
#include "ui/URLOpener.h"
#include "web/KXUIWebViewController.h"

#include <gtest/gtest.h>

using testsupport::HttpResponse;
using testsupport::LocalHttpServer;

namespace {

std::string scriptPage(const std::string& script)
{
    return "<!doctype html><html><head><title>start</title></head><body><script>window.onload = function () { setTimeout(function () {" + script
        + "}, 50); };</script></body></html>";
}

// A page that is one big link.
std::string linkPage(const char* title, const std::string& href, const char* target = nullptr)
{
    return std::string("<!doctype html><html><head><title>") + title + "</title></head><body style=\"margin:0\"><a href=\"" + href + "\""
        + (target ? std::string(" target=\"") + target + "\"" : std::string())
        + " style=\"position:fixed;left:0;top:0;width:100%;height:100%;display:block\">link</a></body></html>";
}

class LegacyPageDesktop : public testing::Test, protected testsupport::PageInWindow<KXUIWebViewController> {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs a display (ctest runs under xvfb-run)";
        ASSERT_TRUE(testsupport::installGtkBackend());
        base::Bundle::setMainBundle(std::filesystem::path(SITESHELL_SOURCE_DIR) / "resources");
        ui::ProgressOverlay::reset();
        ui::URLOpener::install(m_opener);
    }

    void TearDown() override
    {
        closePage();
        services::Reachability::sharedManager().reset();
        ui::ProgressOverlay::reset();
        KXConfig::setSharedInstance(std::nullopt);
        ui::URLOpener::install(std::make_shared<gtkbackend::GioURLOpener>());
    }

    // The legacy page on the address, in its window; true once the page's title is the one given.
    bool open(const std::string& address, const std::string& title = "start")
    {
        KXConfig::setSharedInstance(KXConfig::fromObject({ { "url", address }, { "webViewType", 2 }, { "loadingAnimationType", 2 } }));
        showPage();
        return runUntil([&] { return m_page->kxWebView()->title() == title; });
    }

    bool runUntil(const std::function<bool()>& done, double seconds = 20) { return testsupport::runUntil(done, seconds); }
    void runFor(double seconds)
    {
        bool done = false;
        base::MainQueue::after(std::chrono::duration<double>(seconds), [&] { done = true; });
        testsupport::runUntil([&] { return done; }, seconds + 10);
    }

    std::shared_ptr<testsupport::RecordingOpener> m_opener = std::make_shared<testsupport::RecordingOpener>();
};

// A panel the page's script opens, the buttons it shows, the one tapped, and the title the
// script sets from the answer.
struct PanelCase {
    const char* name;
    const char* script;
    const char* message;
    std::vector<std::string> buttons;
    size_t tapped;
    const char* typed; // replaces the prompt field's text when set
    const char* pageTitle;
};

class LegacyPagePanels : public LegacyPageDesktop, public testing::WithParamInterface<PanelCase> { };

TEST_P(LegacyPagePanels, ShowTitledWithTheHostAndAnswerTheScript)
{
    auto& c = GetParam();
    LocalHttpServer server;
    server.setResponse("/panel.html", HttpResponse(scriptPage(c.script)));
    open(server.url("/panel.html"));
    std::shared_ptr<ui::AlertController> panel;
    ASSERT_TRUE(runUntil([&] {
        panel = std::dynamic_pointer_cast<ui::AlertController>(m_navigation->presentedViewController());
        return panel != nullptr;
    }));
    EXPECT_EQ(panel->alertTitle(), "127.0.0.1");
    EXPECT_EQ(panel->message(), c.message);
    std::vector<std::string> buttons;
    for (auto& action : panel->actions())
        buttons.push_back(action->title());
    EXPECT_EQ(buttons, c.buttons);
    if (c.typed) {
        ASSERT_EQ(panel->textFields().size(), 1u);
        panel->textFields()[0]->setText(c.typed);
    }
    EXPECT_EQ(m_page->kxWebView()->title(), "start") << "the script waits for the answer";
    ASSERT_TRUE(panel->performActionAtIndex(c.tapped));
    ASSERT_TRUE(runUntil([&] { return m_page->kxWebView()->title() != "start"; }));
    EXPECT_EQ(m_page->kxWebView()->title(), c.pageTitle);
}

INSTANTIATE_TEST_SUITE_P(Panels, LegacyPagePanels,
    testing::Values(PanelCase { "Alert", "alert('Saved'); document.title = 'alert done';", "Saved", { "OK" }, 0, nullptr, "alert done" },
        PanelCase { "ConfirmOK", "document.title = 'confirm ' + confirm('Delete?');", "Delete?", { "Cancel", "OK" }, 1, nullptr, "confirm true" },
        PanelCase { "ConfirmCancel", "document.title = 'confirm ' + confirm('Delete?');", "Delete?", { "Cancel", "OK" }, 0, nullptr, "confirm false" },
        PanelCase { "PromptTyped", "document.title = 'prompt [' + prompt('Name?', 'x') + ']';", "Name?", { "Cancel", "OK" }, 1, "typed 值", "prompt [typed 值]" },
        PanelCase { "PromptCancel", "document.title = 'prompt [' + prompt('Name?', 'x') + ']';", "Name?", { "Cancel", "OK" }, 0, nullptr, "prompt [null]" }),
    testsupport::CaseName());

// Pages may not open windows by script on their own, so the link is clicked as a user would.
TEST_F(LegacyPageDesktop, NewWindowLinkLoadsInTheSameView)
{
    LocalHttpServer server;
    server.setResponse("/first.html", HttpResponse(linkPage("first", "/second.html", "_blank")));
    server.setResponse("/second.html", HttpResponse("<html><head><title>second</title></head><body>second</body></html>"));
    ASSERT_TRUE(open(server.url("/first.html"), "first"));
    runFor(0.5);
    ASSERT_TRUE(testsupport::driveOwnWindow(testsupport::pointerAt({ 187, 400 }) + "click 1"));
    ASSERT_TRUE(runUntil([&] { return m_page->kxWebView()->title() == "second"; }));
    EXPECT_EQ(m_page->kxWebView()->URL(), server.url("/second.html"));
    EXPECT_TRUE(m_page->kxWebView()->canGoBack()) << "the page that held the link is in the history";
}

TEST_F(LegacyPageDesktop, TelLinkGoesToTheSystemAndThePageStays)
{
    LocalHttpServer server;
    server.setResponse("/tel.html", HttpResponse(linkPage("tel", "tel:+15550001")));
    ASSERT_TRUE(open(server.url("/tel.html"), "tel"));
    runFor(0.5);
    ASSERT_TRUE(testsupport::driveOwnWindow(testsupport::pointerAt({ 187, 400 }) + "click 1"));
    ASSERT_TRUE(runUntil([&] { return !m_opener->opened().empty(); }));
    runFor(0.3);
    EXPECT_EQ(m_opener->opened(), std::vector<std::string> { "tel:+15550001" });
    EXPECT_EQ(m_page->kxWebView()->URL(), server.url("/tel.html")) << "the page did not navigate";
}

// No click: the top document's script sets its location to a declared scheme's address.
TEST_F(LegacyPageDesktop, TopLevelLoadByScriptWalksTheDeclaredSchemes)
{
    LocalHttpServer server;
    server.setResponse("/app.html", HttpResponse(scriptPage("location = 'weixin://dl/chat';")));
    open(server.url("/app.html"));
    ASSERT_TRUE(runUntil([&] { return !m_opener->opened().empty(); }));
    EXPECT_EQ(m_opener->opened(), std::vector<std::string> { "weixin://dl/chat" });
}

} // namespace
