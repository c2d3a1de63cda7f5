// Keys on the real window, on a display with a window manager, typed with xdotool into the
// focused window as a user types: a page's prompt answered by clearing its field and typing
// Latin and Chinese text (the WebKit-style page, the legacy page and the kit page); an alert
// opened by a focused button, answered with keys or a click, that does not come back; and typing
// while the share sheet is up, which reaches nothing behind it. The page reports what it sees to the
// local server.
#include "common/CaseName.h"
#include "support/Files.h"
#include "support/LocalHttpServer.h"
#include "support/ProgramOnManagedDesktop.h"
#include "support/RunningProgram.h"
#include "support/Screenshot.h"
#include "support/WindowGrab.h"
#include "support/Xdotool.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

using testsupport::HttpResponse;
using testsupport::LocalHttpServer;
using testsupport::RunningProgram;
using testsupport::Screenshot;

namespace {

// Reports to the server before the script goes on: a panel blocks the script right after.
constexpr const char* reportScript = "function report(path) { var r = new XMLHttpRequest(); r.open('GET', path, false); try { r.send(); } catch (e) { } }";

std::string whitePage(const std::string& body, const std::string& script)
{
    return std::string("<!doctype html><html><head><title>keys</title><style>html, body { margin: 0; height: 100%; background: #fff }</style></head><body>")
        + body + "<script>" + reportScript + script + "</script></body></html>";
}

// The panel's dimmed layer over the white page: an even grey, well below white.
bool dimmed(const Screenshot& shot)
{
    const auto c = shot.at(10, shot.height() / 2);
    return c.r > 110 && c.r < 190 && std::abs(c.r - c.g) < 6 && std::abs(c.g - c.b) < 6;
}

bool bright(const Screenshot& shot)
{
    return shot.at(10, shot.height() / 2).r > 240;
}

enum class PageKind { WebKit,
    Legacy,
    Kit };

class KeyboardOnDesktop : public testsupport::ProgramOnManagedDesktop {
protected:
    void start(PageKind kind, const std::string& path, nlohmann::json config = nlohmann::json::object())
    {
        const std::string address = server.url(path);
        config["url"] = address;
        if (kind != PageKind::Kit)
            config["webViewType"] = kind == PageKind::WebKit ? 0 : 2;
        testsupport::writeFile(m_root / "bundle" / "config.json", config.dump());
        std::vector<std::string> command = kind == PageKind::Kit
            ? std::vector<std::string> { KIT_PAGE_BINARY, "--bundle", (m_root / "bundle").string(), address }
            : arguments();
        m_app.emplace(command, environment(), m_root / "app.txt");
    }

    bool waitForRequests(const std::string& path, size_t count) { return server.waitForRequests(path, count, 20); }

    // Gives the window the focus as the desktop does when the user picks it, then sends the
    // keys to whatever window has the focus (xdotool's own keyboard, as the user's).
    void typeIntoApp(const std::string& steps)
    {
        ASSERT_TRUE(testsupport::driveWindowOf(m_app->pid(), "windowactivate --sync %1"));
        const std::string command = "xdotool " + steps;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    void click(int x, int y) { ASSERT_TRUE(testsupport::driveWindowOf(m_app->pid(), "mousemove --window %1 " + std::to_string(x) + " " + std::to_string(y) + " click 1")); }

    // Lets keys already sent and what they start settle before looking for what did not happen.
    static void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(1200)); }

    LocalHttpServer server;
};

struct PromptCase {
    const char* name;
    PageKind kind;
};

class TypingIntoAPrompt : public KeyboardOnDesktop, public testing::WithParamInterface<PromptCase> { };

// The row of the prompt's text field: the longest run of white down a column right of the
// middle (the panel around the field is a light grey, the page under it dimmed).
std::optional<int> fieldRow(const Screenshot& shot)
{
    const int x = shot.width() / 2 + 60;
    int best = 0, bestEnd = 0, run = 0;
    for (int y = 0; y < shot.height(); ++y) {
        const auto c = shot.at(x, y);
        run = c.r >= 254 && c.g >= 254 && c.b >= 254 ? run + 1 : 0;
        if (run > best) {
            best = run;
            bestEnd = y;
        }
    }
    if (best < 10)
        return std::nullopt;
    return bestEnd - best / 2;
}

// The user clicks into the field, clears it, types with a stray character at each end and
// takes them away again with the editing keys.
TEST_P(TypingIntoAPrompt, AnswersTheScriptWithTheTypedText)
{
    server.setResponse("/ask.html", HttpResponse(whitePage("", "window.onload = function () { setTimeout(function () {"
                                                               "report('/answer?v=' + encodeURIComponent(prompt('Your name?', 'def'))); }, 200); };")));
    start(GetParam().kind, "/ask.html");
    ASSERT_TRUE(waitFor([](const Screenshot& shot) { return dimmed(shot) && fieldRow(shot); })) << "the prompt is up\n"
                                                                                                << m_app->log();
    const Screenshot shown((m_root / "shot.png").string());
    click(shown.width() / 2 + 60, *fieldRow(shown));
    typeIntoApp("key --delay 50 ctrl+a BackSpace");
    // Each character xdotool has no key for is bound to a spare key just before it is pressed:
    // slowly, so the app reads the binding before the next character replaces it.
    typeIntoApp("type --delay 250 'aXYZ 你好!'");
    typeIntoApp("key --delay 50 Home Delete End BackSpace");
    typeIntoApp("key Return");
    ASSERT_TRUE(waitForRequests("/answer", 1)) << m_app->log();
    EXPECT_EQ(server.requestsFor("/answer")[0].target, "/answer?v=XYZ%20%E4%BD%A0%E5%A5%BD");
}

INSTANTIATE_TEST_SUITE_P(Pages, TypingIntoAPrompt,
    testing::Values(PromptCase { "WebKitPage", PageKind::WebKit }, PromptCase { "LegacyPage", PageKind::Legacy }, PromptCase { "KitPage", PageKind::Kit }),
    testsupport::CaseName());

// The panel's preferred button is the one whose title has the tint colour; the centre of those
// pixels, in the middle half of the window where the panel lies.
std::optional<std::pair<int, int>> preferredButton(const Screenshot& shot)
{
    long sumX = 0, sumY = 0, count = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = shot.width() / 4; x < shot.width() * 3 / 4; ++x) {
            const auto c = shot.at(x, y);
            if (c.b > 200 && c.r < 60 && c.g > 80 && c.g < 170) {
                sumX += x;
                sumY += y;
                ++count;
            }
        }
    }
    if (!count)
        return std::nullopt;
    return std::pair { static_cast<int>(sumX / count), static_cast<int>(sumY / count) };
}

// How the user answers the alert: keys, then (when `clicksOK`) a click on its button.
struct AnswerCase {
    const char* name;
    const char* keys;
    bool clicksOK;
};

class AnsweringAnAlert : public KeyboardOnDesktop, public testing::WithParamInterface<AnswerCase> { };

// A button over the page opens an alert each time it fires. Clicked, it fires and keeps the
// focus. However the alert is answered, the answer stops at the panel: the button behind it
// does not fire again (Space and Return would press it), so the alert does not come back. With
// no panel up, Return reaches the focused button as usual.
TEST_P(AnsweringAnAlert, StopsAtThePanelAndTheFocusedButtonDoesNotFireAgain)
{
    server.setResponse("/button.html",
        HttpResponse(whitePage("<button id='b' style='position:fixed;left:20px;top:200px;width:335px;height:120px'>open</button>",
            "var n = 0; document.getElementById('b').onclick = function () { ++n; report('/opened?n=' + n); alert('Hello'); report('/answered?n=' + n); };"
            "window.onload = function () { report('/ready'); };")));
    start(PageKind::WebKit, "/button.html");
    ASSERT_TRUE(waitForRequests("/ready", 1)) << m_app->log();
    ASSERT_TRUE(waitFor(bright));
    click(187, 300);
    ASSERT_TRUE(waitForRequests("/opened", 1));
    ASSERT_TRUE(waitFor(dimmed)) << "the alert is up";

    typeIntoApp(std::string("key --delay 50 ") + GetParam().keys);
    if (GetParam().clicksOK) {
        settle();
        EXPECT_EQ(server.requestsFor("/opened").size(), 1u) << "the keys reached nothing behind the alert";
        ASSERT_TRUE(waitFor([](const Screenshot& shot) { return dimmed(shot) && preferredButton(shot); }));
        const auto ok = preferredButton(Screenshot((m_root / "shot.png").string()));
        click(ok->first, ok->second);
    }
    ASSERT_TRUE(waitForRequests("/answered", 1)) << "the alert was answered";
    ASSERT_TRUE(waitFor(bright)) << "and went";
    settle();
    EXPECT_EQ(server.requestsFor("/opened").size(), 1u) << "the alert did not come back";

    typeIntoApp("key Return");
    EXPECT_TRUE(waitForRequests("/opened", 2)) << "with nothing up, Return reaches the focused button";
}

INSTANTIATE_TEST_SUITE_P(Answers, AnsweringAnAlert,
    testing::Values(AnswerCase { "Return", "Return", false }, AnswerCase { "Escape", "Escape", false },
        AnswerCase { "SpaceAndLettersThenAClickOnOK", "space x Tab", true }),
    testsupport::CaseName());

// A text field filling the page reports every change; the tool bar's one button opens the share
// sheet. What is typed while the sheet is up goes nowhere; after Escape put it away, typing
// reaches the field again.
TEST_F(KeyboardOnDesktop, TypingBehindTheShareSheetReachesNothing)
{
    server.setResponse("/field.html",
        HttpResponse(whitePage("<input id='f' style='position:fixed;left:0;top:0;width:100%;height:300px;font-size:30px;border:0'>",
            "document.getElementById('f').oninput = function () { report('/typed?v=' + encodeURIComponent(this.value)); };"
            "window.onload = function () { report('/ready'); };")));
    start(PageKind::WebKit, "/field.html", { { "supportNavigator", true }, { "menu", { { { "action", "@share|system" }, { "text", "分享" } } } } });
    ASSERT_TRUE(waitForRequests("/ready", 1)) << m_app->log();
    ASSERT_TRUE(waitFor(bright));
    Screenshot shown((m_root / "shot.png").string());
    const int height = shown.height();

    click(187, 150);
    typeIntoApp("type --delay 50 a");
    ASSERT_TRUE(waitForRequests("/typed", 1)) << "the field takes typing";
    // The bar's one button sits at its leading edge, in the middle of the bar's height.
    click(35, height - 22);
    ASSERT_TRUE(waitFor(dimmed)) << "the share sheet is up";
    typeIntoApp("type --delay 50 bc");
    typeIntoApp("key BackSpace Left Return");
    settle();
    EXPECT_EQ(server.requestsFor("/typed").size(), 1u) << "nothing reached the field behind the sheet";

    typeIntoApp("key Escape");
    ASSERT_TRUE(waitFor(bright)) << "Escape put the sheet away";
    typeIntoApp("type --delay 50 d");
    ASSERT_TRUE(waitForRequests("/typed", 2));
    EXPECT_EQ(server.requestsFor("/typed").back().target, "/typed?v=ad");
}

} // namespace
