// The one set of script panels with each page type's texts: whatever the texts, Return presses
// the preferred button, Escape answers as a cancel would, and a panel that cannot be shown is
// answered at once, once.
#include "../BackendFixture.h"
#include "common/CaseName.h"

#include "ui/AlertController.h"
#include "ui/TextField.h"
#include "ui/ViewController.h"
#include "ui/Window.h"
#include "web/KXWkWebViewController.h"
#include "web/kit/ZBNWebViewController.h"
#include "wk/ScriptPanels.h"
#include "wk/WebView.h"

#include <optional>
#include <string>

namespace {

// A UI delegate with the set of the case, its panels shown by the window's root.
class PanelHost : public wk::ScriptPanels {
public:
    // Keeps the page type's set in the ScriptPanels base and shares ownership of the window's
    // root, so the root outlives every panel this host asks to show.
    PanelHost(const wk::ScriptPanelSet& set, std::shared_ptr<ui::ViewController> root)
        : wk::ScriptPanels(set)
        , m_root(std::move(root))
    {
    }

protected:
    // Hands out the root only while nothing is presented over it. The NotShown cases present a
    // plain controller first, so this returns null, and the test expects the completion to run
    // without any key being pressed.
    std::shared_ptr<ui::ViewController> scriptPanelPresenter(wk::WebView&) override
    {
        return m_root->presentedViewController() ? nullptr : m_root;
    }

private:
    std::shared_ptr<ui::ViewController> m_root;
};

// Picks which of the three run…Panel calls the test makes, and so which completion fills answers,
// confirmed or text.
enum class Kind { Alert,
    Confirm,
    Prompt };
// What the user does: a key, or nothing because something is already presented over the root.
enum class Input { Return,
    Escape,
    // NotShown is produced by the test itself, before the host exists: it presents a plain view
    // controller over the root.
    NotShown };

// One row per page type, kind and input. confirmed and text are what the completion must have
// handed back; an Alert leaves both at the test's starting values, false and nullopt.
struct PanelSetCase {
    const char* name;
    // A function rather than a reference, so each case fetches its set when its test body runs.
    const wk::ScriptPanelSet& (*set)();
    Kind kind;
    Input input;
    bool confirmed;
    // nullopt and an empty string are different answers here: the WebKit page's NotShown prompt
    // and the kit page's Return prompt expect an empty text, and the others expect nullopt or the
    // default.
    std::optional<std::string> text;
};

// Wraps titledWithHost so the host-titled set fits the same function-pointer field as the two page
// types' scriptPanelSet.
const wk::ScriptPanelSet& hostTitled() { return wk::ScriptPanelSet::titledWithHost(); }

class ScriptPanelSets : public unittest::BackendTest, public testing::WithParamInterface<PanelSetCase> { };

TEST_P(ScriptPanelSets, AnswerOnceByKeyOrAtOnceWhenNotShown)
{
    const auto& c = GetParam();
    auto root = std::make_shared<ui::ViewController>();
    auto window = ui::Window::make({ 0, 0, 375, 667 });
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    // Lets the window finish becoming key and visible before anything is presented over the root
    // or a panel is asked for.
    m_loop->runPending();
    // Must come before the host is asked for a panel, so that scriptPanelPresenter already sees a
    // presented controller.
    if (c.input == Input::NotShown)
        root->presentViewController(std::make_shared<ui::ViewController>(), false);

    PanelHost host(c.set(), root);
    auto webView = wk::WebView::make({ 0, 0, 375, 600 });
    // Counts completion calls; the test ends by requiring exactly one, whatever the input.
    int answers = 0;
    bool confirmed = false;
    std::optional<std::string> text;
    switch (c.kind) {
    case Kind::Alert:
        host.runJavaScriptAlertPanelWithMessage(*webView, "Saved.", {}, wk::AlertCompletion([&] { ++answers; }));
        break;
    case Kind::Confirm:
        // The completion stores the value it is given, so confirmed ends true only if the panel
        // answers true.
        host.runJavaScriptConfirmPanelWithMessage(*webView, "Delete?", {}, wk::ConfirmCompletion([&](bool value) {
            ++answers;
            confirmed = value;
        }, false));
        break;
    case Kind::Prompt:
        // The prompt's default text is passed here; the host-titled and WebKit Return cases expect
        // it back unchanged, and the kit page's Return case expects an empty string.
        host.runJavaScriptTextInputPanelWithPrompt(*webView, "Your name?", "默认", {}, wk::PromptCompletion([&](std::optional<std::string> value) {
            ++answers;
            text = value;
        }, std::nullopt));
        break;
    }
    // The engine takes no answer while it is still asking.
    EXPECT_EQ(answers, 0);
    // Only a shown panel takes keys. Half a second of loop time and a layout pass let the
    // presentation finish before the presented controller is checked.
    if (c.input != Input::NotShown) {
        m_loop->advance(0.5);
        window->layoutIfNeeded();
        ASSERT_TRUE(std::dynamic_pointer_cast<ui::AlertController>(root->presentedViewController()));
        // Return is the preferred button: it gives true for Confirm and the field's text for
        // Prompt. Escape gives what cancelling would. The call must report that the key was
        // handled.
        EXPECT_TRUE(window->handleKey(c.input == Input::Return ? ui::View::Key::Return : ui::View::Key::Escape));
        // A second key finds no panel to answer.
        window->handleKey(ui::View::Key::Return);
    }
    // Lets any dismissal and the deferred completion run. In the NotShown cases this is the only
    // wait, so an answer given at once is counted here too.
    m_loop->advance(0.5);
    m_loop->runPending();
    // Exactly one, even after the extra Return key in the shown cases, so a second key never
    // answers the same panel again.
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(confirmed, c.confirmed);
    // Compares the whole optional, so a nullopt never matches an empty string.
    EXPECT_EQ(text, c.text);
}

// The field of the kit page's prompt shows the default only as its placeholder: Return answers
// what was typed, nothing. The WebKit page's prompt answers an empty text when it cannot be shown.
INSTANTIATE_TEST_SUITE_P(PageTypes, ScriptPanelSets,
    testing::Values(
        PanelSetCase { "HostTitledAlertReturn", hostTitled, Kind::Alert, Input::Return, false, std::nullopt },
        PanelSetCase { "HostTitledAlertEscape", hostTitled, Kind::Alert, Input::Escape, false, std::nullopt },
        PanelSetCase { "HostTitledAlertNotShown", hostTitled, Kind::Alert, Input::NotShown, false, std::nullopt },
        PanelSetCase { "HostTitledConfirmReturn", hostTitled, Kind::Confirm, Input::Return, true, std::nullopt },
        PanelSetCase { "HostTitledConfirmEscape", hostTitled, Kind::Confirm, Input::Escape, false, std::nullopt },
        PanelSetCase { "HostTitledConfirmNotShown", hostTitled, Kind::Confirm, Input::NotShown, false, std::nullopt },
        PanelSetCase { "HostTitledPromptReturn", hostTitled, Kind::Prompt, Input::Return, false, "默认" },
        PanelSetCase { "HostTitledPromptEscape", hostTitled, Kind::Prompt, Input::Escape, false, std::nullopt },
        PanelSetCase { "HostTitledPromptNotShown", hostTitled, Kind::Prompt, Input::NotShown, false, std::nullopt },
        PanelSetCase { "WebKitPageAlertReturn", KXWkWebViewController::scriptPanelSet, Kind::Alert, Input::Return, false, std::nullopt },
        PanelSetCase { "WebKitPageAlertEscape", KXWkWebViewController::scriptPanelSet, Kind::Alert, Input::Escape, false, std::nullopt },
        PanelSetCase { "WebKitPageAlertNotShown", KXWkWebViewController::scriptPanelSet, Kind::Alert, Input::NotShown, false, std::nullopt },
        PanelSetCase { "WebKitPageConfirmReturn", KXWkWebViewController::scriptPanelSet, Kind::Confirm, Input::Return, true, std::nullopt },
        PanelSetCase { "WebKitPageConfirmEscape", KXWkWebViewController::scriptPanelSet, Kind::Confirm, Input::Escape, false, std::nullopt },
        PanelSetCase { "WebKitPageConfirmNotShown", KXWkWebViewController::scriptPanelSet, Kind::Confirm, Input::NotShown, false, std::nullopt },
        PanelSetCase { "WebKitPagePromptReturn", KXWkWebViewController::scriptPanelSet, Kind::Prompt, Input::Return, false, "默认" },
        PanelSetCase { "WebKitPagePromptEscape", KXWkWebViewController::scriptPanelSet, Kind::Prompt, Input::Escape, false, std::nullopt },
        PanelSetCase { "WebKitPagePromptNotShown", KXWkWebViewController::scriptPanelSet, Kind::Prompt, Input::NotShown, false, std::string() },
        PanelSetCase { "KitPageAlertReturn", ZBNWebViewController::scriptPanelSet, Kind::Alert, Input::Return, false, std::nullopt },
        PanelSetCase { "KitPageAlertEscape", ZBNWebViewController::scriptPanelSet, Kind::Alert, Input::Escape, false, std::nullopt },
        PanelSetCase { "KitPageAlertNotShown", ZBNWebViewController::scriptPanelSet, Kind::Alert, Input::NotShown, false, std::nullopt },
        PanelSetCase { "KitPageConfirmReturn", ZBNWebViewController::scriptPanelSet, Kind::Confirm, Input::Return, true, std::nullopt },
        PanelSetCase { "KitPageConfirmEscape", ZBNWebViewController::scriptPanelSet, Kind::Confirm, Input::Escape, false, std::nullopt },
        PanelSetCase { "KitPageConfirmNotShown", ZBNWebViewController::scriptPanelSet, Kind::Confirm, Input::NotShown, false, std::nullopt },
        PanelSetCase { "KitPagePromptReturn", ZBNWebViewController::scriptPanelSet, Kind::Prompt, Input::Return, false, std::string() },
        PanelSetCase { "KitPagePromptEscape", ZBNWebViewController::scriptPanelSet, Kind::Prompt, Input::Escape, false, std::nullopt },
        PanelSetCase { "KitPagePromptNotShown", ZBNWebViewController::scriptPanelSet, Kind::Prompt, Input::NotShown, false, std::nullopt }),
    testsupport::CaseName());

} // namespace
