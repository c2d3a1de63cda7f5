// The WebKit page's policy and panels in the real engine: a tel: link that a page's script
// clicks goes to the desktop's handler and the page stays; script alerts, confirmations and
// prompts answered through the page's panels reach the script; a link with a new-window target
// loads in the same page, which can then go back; frames inside the page hand nothing to the
// system unless the user asked for it.
#include "support/PageOnDesktop.h"
#include "common/CaseName.h"

#include "gtk/GioURLOpener.h"

#include "support/Files.h"
#include "support/LocalHttpServer.h"
#include "support/RecordingOpener.h"
#include "support/SchemeHandler.h"
#include "support/Xdotool.h"
#include "ui/AlertController.h"
#include "ui/BarButtonItem.h"
#include "ui/URLOpener.h"

#include <sys/wait.h>

using namespace testsupport;
using testsupport::HttpResponse;
using testsupport::LocalHttpServer;
using testsupport::readFile;

namespace {

constexpr const char* childMarker = "SITESHELL_POLICY_CHILD";
constexpr const char* telURL = "tel:+15550001";

std::string page(const std::string& body, const std::string& script)
{
    return "<!doctype html><html><head><title>start</title></head><body>" + body + "<script>window.onload = function () { setTimeout(function () {"
        + script + "}, 50); };</script></body></html>";
}

class PolicyPage : public PageOnDesktop { };

// Runs in the child, whose XDG folders hold a handler for tel: (disabled in the suite's own
// list, so it runs only when the parent asks for it).
TEST_F(PolicyPage, DISABLED_TelLinkChild)
{
    const char* received = std::getenv(childMarker);
    if (!received)
        GTEST_SKIP() << "runs only in the child process that TelLinkGoesToTheHandler starts";
    LocalHttpServer server;
    server.setResponse("/tel.html", HttpResponse(page("<a id=\"t\" href=\"" + std::string(telURL) + "\">call</a>", "document.getElementById('t').click(); document.title = 'clicked';")));
    configure({ { "url", server.url("/tel.html") } });
    makePage();
    m_page->kxWebView()->loadRequest(wk::URLRequest::withURL(server.url("/tel.html")));
    ASSERT_TRUE(runUntil([&] { return m_page->kxWebView()->title() == "clicked"; }));
    ASSERT_TRUE(runUntil([&] { return readFile(received).find('\n') != std::string::npos; }));
    EXPECT_EQ(readFile(received), std::string(telURL) + "\n");
    runFor(0.5);
    EXPECT_EQ(m_page->kxWebView()->URL(), server.url("/tel.html")) << "the page did not navigate";
    EXPECT_FALSE(m_page->kxWebView()->canGoBack());
}

TEST(PolicyTel, TelLinkGoesToTheHandler)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs a display (ctest runs under xvfb-run)";
    testsupport::SchemeHandler handler("tel");
    auto status = handler.runChild("PolicyPage.DISABLED_TelLinkChild", childMarker);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "child status " << *status;
    EXPECT_EQ(readFile(handler.received()), std::string(telURL) + "\n");
}

class FrameHandOffs : public PageOnDesktop {
protected:
    void SetUp() override
    {
        PageOnDesktop::SetUp();
        if (IsSkipped())
            return;
        ui::URLOpener::install(m_opener);
    }
    void TearDown() override
    {
        PageOnDesktop::TearDown();
        ui::URLOpener::install(std::make_shared<gtkbackend::GioURLOpener>());
    }

    // Loads the page and waits until its top document's own hand-off arrives.
    void loadUntilHandedOff(LocalHttpServer& server, const std::string& path)
    {
        configure({ { "url", server.url(path) } });
        makePage();
        m_page->kxWebView()->loadRequest(wk::URLRequest::withURL(server.url(path)));
        ASSERT_TRUE(runUntil([&] { return !m_opener->opened().empty(); }));
    }

    std::shared_ptr<testsupport::RecordingOpener> m_opener = std::make_shared<testsupport::RecordingOpener>();
};

// Frames that try addresses for other apps on their own, then the top document's script that
// sets its location to a tel: address. Only the top document's address reaches the system,
// and the page stays.
struct FrameCase {
    const char* name;
    const char* body;
};

void PrintTo(const FrameCase& c, std::ostream* out) { *out << c.name; }

class FramesWithoutTheUser : public FrameHandOffs, public testing::WithParamInterface<FrameCase> { };

TEST_P(FramesWithoutTheUser, LaunchNothing)
{
    constexpr const char* topURL = "tel:+15550009";
    LocalHttpServer server;
    server.setResponse("/inner.html", HttpResponse("<!doctype html><html><body><script>location = 'sms:+15550002';</script></body></html>"));
    server.setResponse("/nested.html", HttpResponse("<!doctype html><html><body><iframe src=\"mailto:a@b.c?attach=/etc/passwd\"></iframe></body></html>"));
    server.setResponse("/frames.html", HttpResponse(page(GetParam().body, "location = '" + std::string(topURL) + "';")));
    loadUntilHandedOff(server, "/frames.html");
    runFor(0.3);
    EXPECT_EQ(m_opener->opened(), std::vector<std::string> { topURL });
    EXPECT_EQ(m_page->kxWebView()->URL(), server.url("/frames.html")) << "the page did not navigate";
    EXPECT_EQ(m_page->kxWebView()->title(), "start");
}

INSTANTIATE_TEST_SUITE_P(Frames, FramesWithoutTheUser, testing::Values(FrameCase { "hidden_frames", "<iframe style=\"display:none\" src=\"tel:+15550001\"></iframe>"
                                                                                                    "<iframe style=\"display:none\" src=\"sms:+15550002\"></iframe>"
                                                                                                    "<iframe style=\"display:none\" src=\"mailto:a@b.c?attach=/etc/passwd\"></iframe>"
                                                                                                    "<iframe style=\"display:none\" src=\"weixin://dl/chat\"></iframe>" },
                                                           FrameCase { "frame_scripts", "<iframe src=\"/inner.html\"></iframe><iframe src=\"/nested.html\"></iframe>"
                                                                                        "<script>var f = document.createElement('iframe'); f.src = 'mqqapi://card'; document.body.appendChild(f);</script>" }),
    testsupport::CaseName());

// A click of the user's on a tel: link inside a frame goes to the system; the page stays.
TEST_F(FrameHandOffs, UserClickInAFrameHandsOff)
{
    LocalHttpServer server;
    server.setResponse("/link.html", HttpResponse("<!doctype html><html><body style=\"margin:0\"><a href=\"" + std::string(telURL) + "\" style=\"position:fixed;left:0;top:0;width:100%;height:100%;display:block\">call</a></body></html>"));
    server.setResponse("/outer.html", HttpResponse("<!doctype html><html><head><title>outer</title></head><body style=\"margin:0\" onload=\"document.title = 'loaded'\">"
                                                   "<iframe src=\"/link.html\" style=\"border:0;position:fixed;left:0;top:0;width:100%;height:100%\"></iframe>"
                                                   "</body></html>"));
    configure({ { "url", server.url("/outer.html") } });
    makePage();
    m_page->kxWebView()->loadRequest(wk::URLRequest::withURL(server.url("/outer.html")));
    ASSERT_TRUE(runUntil([&] { return m_page->kxWebView()->title() == "loaded"; }));
    runFor(0.5);
    ASSERT_TRUE(testsupport::driveOwnWindow(testsupport::pointerAt({ 187, 400 }) + "click 1"));
    ASSERT_TRUE(runUntil([&] { return !m_opener->opened().empty(); }));
    EXPECT_EQ(m_opener->opened(), std::vector<std::string> { telURL });
    EXPECT_EQ(m_page->kxWebView()->URL(), server.url("/outer.html"));
}

// One click of the user's starts a chain of script clicks on a mail link, one every 20 ms: the
// click's own hand-off goes to the system; the chain's, which the engine still counts as the
// user's gesture, are rationed like any script's.
TEST_F(FrameHandOffs, ClickStartedTimerChainHandsOffOnce)
{
    LocalHttpServer server;
    server.setResponse("/chain.html", HttpResponse("<!doctype html><html><head><title>chain</title></head><body style=\"margin:0\" onload=\"document.title = 'loaded'\">"
                                                   "<a id=\"mail\" href=\"mailto:a@example.test\"></a>"
                                                   "<div id=\"start\" style=\"position:fixed;left:0;top:0;width:100%;height:100%\"></div>"
                                                   "<script>var clicks = 0;"
                                                   "function next() { document.getElementById('mail').click(); if (++clicks < 40) setTimeout(next, 20); else document.title = 'done'; }"
                                                   "document.getElementById('start').addEventListener('click', next);</script></body></html>"));
    configure({ { "url", server.url("/chain.html") } });
    makePage();
    m_page->kxWebView()->loadRequest(wk::URLRequest::withURL(server.url("/chain.html")));
    ASSERT_TRUE(runUntil([&] { return m_page->kxWebView()->title() == "loaded"; }));
    runFor(0.5);
    ASSERT_TRUE(testsupport::driveOwnWindow(testsupport::pointerAt({ 187, 400 }) + "click 1"));
    ASSERT_TRUE(runUntil([&] { return m_page->kxWebView()->title() == "done"; }));
    runFor(0.2);
    EXPECT_EQ(m_opener->opened(), std::vector<std::string> { "mailto:a@example.test" });
}

// A panel the page's script opens, the action the test taps, and the title the script sets
// from the answer.
struct PanelCase {
    const char* name;
    const char* script;
    const char* expectTitle; // of the panel
    size_t actionIndex;
    const char* typed; // replaces the prompt field's text when set
    const char* expectPageTitle;
};

void PrintTo(const PanelCase& c, std::ostream* out) { *out << c.name; }

class ScriptPanels : public PageOnDesktop, public testing::WithParamInterface<PanelCase> { };

TEST_P(ScriptPanels, AnswerReachesTheScript)
{
    auto& c = GetParam();
    LocalHttpServer server;
    server.setResponse("/panel.html", HttpResponse(page("", c.script)));
    configure({ { "url", server.url("/panel.html") } });
    makePage();
    m_page->kxWebView()->loadRequest(wk::URLRequest::withURL(server.url("/panel.html")));
    std::shared_ptr<ui::AlertController> alert;
    ASSERT_TRUE(runUntil([&] {
        alert = std::dynamic_pointer_cast<ui::AlertController>(m_page->presentedViewController());
        return alert != nullptr;
    }));
    EXPECT_EQ(alert->alertTitle(), c.expectTitle);
    if (c.typed) {
        ASSERT_EQ(alert->textFields().size(), 1u);
        alert->textFields()[0]->setText(c.typed);
    }
    ASSERT_TRUE(alert->performActionAtIndex(c.actionIndex));
    ASSERT_TRUE(runUntil([&] { return m_page->kxWebView()->title() != "start"; }));
    EXPECT_EQ(m_page->kxWebView()->title(), c.expectPageTitle);
}

INSTANTIATE_TEST_SUITE_P(Panels, ScriptPanels, testing::Values(PanelCase { "alert", "alert('Hello'); document.title = 'alert done';", "Hello", 0, nullptr, "alert done" }, PanelCase { "confirm_ok", "document.title = 'confirm ' + confirm('Sure?');", "Sure?", 0, nullptr, "confirm true" }, PanelCase { "confirm_cancel", "document.title = 'confirm ' + confirm('Sure?');", "Sure?", 1, nullptr, "confirm false" }, PanelCase { "prompt_default", "document.title = 'prompt [' + prompt('Name?', '默认') + ']';", "Name?", 0, nullptr, "prompt [默认]" }, PanelCase { "prompt_typed", "document.title = 'prompt [' + prompt('Name?', 'x') + ']';", "Name?", 0, "typed 值", "prompt [typed 值]" }, PanelCase { "prompt_empty", "document.title = 'prompt [' + prompt('Name?') + ']';", "Name?", 0, nullptr, "prompt []" }), testsupport::CaseName());

// A second panel while one is up is answered at once: the confirmation with NO.
TEST_F(PolicyPage, PanelOverAPresentedOneIsAnsweredAtOnce)
{
    LocalHttpServer server;
    server.setResponse("/busy.html", HttpResponse(page("", "document.title = 'confirm ' + confirm('Sure?');")));
    configure({ { "url", server.url("/busy.html") } });
    makePage();
    auto cover = std::make_shared<ui::ViewController>();
    m_page->presentViewController(cover, false);
    m_page->kxWebView()->loadRequest(wk::URLRequest::withURL(server.url("/busy.html")));
    ASSERT_TRUE(runUntil([&] { return m_page->kxWebView()->title() == "confirm false"; }));
    EXPECT_EQ(m_page->presentedViewController(), cover);
}

// Pages may not open windows by script on their own, so the link is clicked as a user would:
// a pointer click through the X server on a link that covers the whole page.
TEST_F(PolicyPage, NewWindowLinkLoadsInThePage)
{
    LocalHttpServer server;
    server.setResponse("/first.html", HttpResponse("<!doctype html><html><head><title>first</title></head><body style=\"margin:0\">"
                                                   "<a href=\"/second.html\" target=\"_blank\" style=\"position:fixed;left:0;top:0;width:100%;height:100%;display:block\">next</a>"
                                                   "</body></html>"));
    server.setResponse("/second.html", HttpResponse("<html><head><title>second</title></head><body>second</body></html>"));
    configure({ { "url", server.url("/first.html") } });
    makePage();
    auto backItem = std::make_shared<ui::BarButtonItem>();
    backItem->setEnabled(false);
    m_page->setLeftBarItem(backItem);
    m_page->kxWebView()->loadRequest(wk::URLRequest::withURL(server.url("/first.html")));
    ASSERT_TRUE(runUntil([&] { return m_page->kxWebView()->title() == "first"; }));
    runFor(0.5);
    ASSERT_TRUE(testsupport::driveOwnWindow(testsupport::pointerAt({ 187, 400 }) + "click 1"));
    ASSERT_TRUE(runUntil([&] { return m_page->kxWebView()->URL() == server.url("/second.html") && m_page->kxWebView()->title() == "second"; }));
    EXPECT_TRUE(m_page->kxWebView()->canGoBack()) << "the page that held the link is in the history";
    // The page's next navigation decision enables the back item.
    m_page->kxWebView()->loadRequest(wk::URLRequest::withURL(server.url("/third.html")));
    ASSERT_TRUE(runUntil([&] { return backItem->isEnabled(); }));
    m_page->kxWebView()->goBack();
    ASSERT_TRUE(runUntil([&] { return m_page->kxWebView()->URL() == server.url("/second.html"); }));
}

} // namespace
