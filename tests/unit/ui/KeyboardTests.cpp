// Which key goes where: while a panel or a sheet is up it holds the keyboard (Return presses its
// preferred button, Escape its cancel or its one button, nothing reaches the page behind it),
// and the prompt's field takes typed text and the editing keys.
#include "UiTestSupport.h"

#include "common/CaseName.h"
#include "testing/RecordingPasteboard.h"
#include "ui/ActionSheet.h"
#include "ui/ActivityViewController.h"
#include "ui/AlertController.h"
#include "ui/Pasteboard.h"
#include "ui/Window.h"

#include <functional>

using namespace ui;

namespace {

using Key = View::Key;

// The page behind the panels: it would use every key it is offered.
class KeyRecordingPage : public ViewController {
public:
    // Takes every key and reports it handled, so any key that reaches the page shows in keys.
    bool keyDown(View::Key key) override
    {
        keys.push_back(key);
        return true;
    }
    std::vector<View::Key> keys;
};

// What a shown panel reports: the handler that ran ("OK", "好", "取消", "cancel"...).
using Ran = std::vector<std::string>;
using Show = std::function<void(KeyRecordingPage&, Ran&)>;

// The handler captures ran by reference and the title pointer itself, so ran must outlive the
// panel and titles must be literals.
std::shared_ptr<AlertAction> recorded(const char* title, AlertAction::Style style, Ran& ran)
{
    return AlertAction::make(title, style, [&ran, title](AlertAction&) { ran.push_back(title); });
}

// Shows no panel, so keys fall through to the page.
const Show nothing = [](KeyRecordingPage&, Ran&) { };

// Its single button has the Cancel style, so the cases expect both Return and Escape to press it.
const Show pageAlert = [](KeyRecordingPage& page, Ran& ran) {
    auto alert = AlertController::make("Saved", std::nullopt, AlertController::Style::Alert);
    alert->addAction(recorded("OK", AlertAction::Style::Cancel, ran));
    page.presentViewController(alert, true);
};

// A Default and a Cancel button: Return takes the Default one and Escape the Cancel one.
const Show pageConfirm = [](KeyRecordingPage& page, Ran& ran) {
    auto confirm = AlertController::make("Delete?", std::nullopt, AlertController::Style::Alert);
    confirm->addAction(recorded("好", AlertAction::Style::Default, ran));
    confirm->addAction(recorded("取消", AlertAction::Style::Cancel, ran));
    page.presentViewController(confirm, true);
};

// The in-app browser's confirmation puts its cancel first.
const Show browserConfirm = [](KeyRecordingPage& page, Ran& ran) {
    auto confirm = AlertController::make("127.0.0.1", "Delete?", AlertController::Style::Alert);
    confirm->addAction(recorded("Cancel", AlertAction::Style::Cancel, ran));
    // Return still presses this Default-style button although it comes second.
    confirm->addAction(recorded("OK", AlertAction::Style::Default, ran));
    page.presentViewController(confirm, true);
};

// The field starts as "def". The answer handler locks the prompt without a check, so it must run
// only while the prompt is alive. With no Cancel-style button, Escape runs the escape handler
// instead.
const Show pagePrompt = [](KeyRecordingPage& page, Ran& ran) {
    auto prompt = AlertController::make("Your name?", "", AlertController::Style::Alert);
    prompt->addTextFieldWithConfigurationHandler([](TextField& field) { field.setText("def"); });
    std::weak_ptr<AlertController> weak = prompt;
    prompt->addAction(AlertAction::make("完成", AlertAction::Style::Default, [&ran, weak](AlertAction&) {
        ran.push_back("完成 " + weak.lock()->textFields().front()->text());
    }));
    prompt->setEscapeHandler([&ran] { ran.push_back("escape"); });
    page.presentViewController(prompt, true);
};

// Two Default-style choices leave no single preferred button, so Return picks nothing and Escape
// runs 取消.
const Show wechatSheet = [](KeyRecordingPage& page, Ran& ran) {
    auto sheet = AlertController::make(std::nullopt, "微信分享", AlertController::Style::ActionSheet);
    sheet->addAction(recorded("微信朋友圈", AlertAction::Style::Default, ran));
    sheet->addAction(recorded("微信好友", AlertAction::Style::Default, ran));
    sheet->addAction(recorded("取消", AlertAction::Style::Cancel, ran));
    page.presentViewController(sheet, true);
};

const Show shareSheet = [](KeyRecordingPage& page, Ran& ran) {
    auto sheet = ActivityViewController::make({ ActivityItem::withText("app"), ActivityItem::withURL("https://example.test/") });
    // A missing activity type is recorded as "cancel".
    sheet->setCompletionWithItemsHandler([&ran](std::optional<std::string> type, bool) { ran.push_back(type.value_or("cancel")); });
    page.presentViewController(sheet, true);
};

const Show imageSheet = [](KeyRecordingPage& page, Ran& ran) {
    auto sheet = ActionSheet::make(std::nullopt, "取消", { "保存图片", "识别二维码" },
        [&ran](ActionSheet&, long index) { ran.push_back("index " + std::to_string(index)); },
        [&ran](ActionSheet&) { ran.push_back("cancel"); });
    // This sheet is shown inside the page's view rather than presented, and it must still hold the
    // keyboard.
    sheet->showInView(*page.view());
};

struct KeyCase {
    const char* name;
    const Show* show;
    bool settled; // the panel's fade-in has ended
    Key key;
    bool holds; // the window holds the keyboard while the panel is up
    Ran ran; // what the key answered
    bool pageGotIt;
};

// The fixture supplies page, window and the manual loop.
class KeyRouting : public uitest::PageInKeyWindow<KeyRecordingPage>, public testing::WithParamInterface<KeyCase> { };

TEST_P(KeyRouting, GoesToThePanelOnTopOrElseToThePage)
{
    const auto& c = GetParam();
    Ran ran;
    (*c.show)(*page, ran);
    // 0.31 s is past the fade-in; unsettled cases press the key while the panel is still fading
    // in.
    if (c.settled)
        loop->advance(0.31);
    EXPECT_EQ(window->isKeyboardHeld(), c.holds);
    // Every case expects the key to be taken, whether by the panel or by the page.
    EXPECT_TRUE(window->handleKey(c.key)) << "the page or the panel took it";
    EXPECT_EQ(ran, c.ran);
    EXPECT_EQ(!page->keys.empty(), c.pageGotIt);
    // Typed text goes nowhere behind a panel either.
    if (c.holds && ran.empty()) {
        EXPECT_TRUE(window->handleTextInput("x"));
    }
}

INSTANTIATE_TEST_SUITE_P(PanelsAndKeys, KeyRouting,
    testing::Values(KeyCase { "NothingUpReturnReachesThePage", &nothing, true, Key::Return, false, {}, true },
        KeyCase { "NothingUpLeftReachesThePage", &nothing, true, Key::Left, false, {}, true },
        KeyCase { "AlertReturnPressesOk", &pageAlert, true, Key::Return, true, { "OK" }, false },
        KeyCase { "AlertFadingInReturnPressesOk", &pageAlert, false, Key::Return, true, { "OK" }, false },
        KeyCase { "AlertEscapePressesItsOneButton", &pageAlert, true, Key::Escape, true, { "OK" }, false },
        KeyCase { "AlertHoldsTheArrows", &pageAlert, true, Key::Left, true, {}, false },
        KeyCase { "AlertHoldsBack", &pageAlert, true, Key::Back, true, {}, false },
        KeyCase { "ConfirmReturnConfirms", &pageConfirm, true, Key::Return, true, { "好" }, false },
        KeyCase { "ConfirmEscapeCancels", &pageConfirm, true, Key::Escape, true, { "取消" }, false },
        KeyCase { "CancelFirstConfirmReturnConfirms", &browserConfirm, true, Key::Return, true, { "OK" }, false },
        KeyCase { "PromptReturnAnswersWithTheText", &pagePrompt, true, Key::Return, true, { "完成 def" }, false },
        KeyCase { "PromptEscapeCancels", &pagePrompt, true, Key::Escape, true, { "escape" }, false },
        KeyCase { "PromptBackspaceEditsTheField", &pagePrompt, true, Key::Backspace, true, {}, false },
        KeyCase { "WechatSheetReturnPicksNothing", &wechatSheet, true, Key::Return, true, {}, false },
        KeyCase { "WechatSheetEscapeCancels", &wechatSheet, true, Key::Escape, true, { "取消" }, false },
        KeyCase { "ShareSheetReturnPicksNothing", &shareSheet, true, Key::Return, true, {}, false },
        KeyCase { "ShareSheetEscapeCancels", &shareSheet, true, Key::Escape, true, { "cancel" }, false },
        KeyCase { "ShareSheetHoldsTheArrows", &shareSheet, true, Key::Down, true, {}, false },
        KeyCase { "ImageSheetEscapeCancels", &imageSheet, true, Key::Escape, true, { "cancel" }, false },
        KeyCase { "ImageSheetHoldsPaste", &imageSheet, true, Key::Paste, true, {}, false }),
    testsupport::CaseName());

// After Return answers the alert, it fades out for about 0.31 s. A second Return in that time is
// still held and does not press OK again. After the fade, Return reaches the page.
TEST_F(KeyRouting, AnsweredPanelLetsTheKeysBackToThePage)
{
    Ran ran;
    pageAlert(*page, ran);
    loop->advance(0.31);
    EXPECT_TRUE(window->handleKey(Key::Return));
    EXPECT_EQ(ran, Ran { "OK" });
    EXPECT_TRUE(window->handleKey(Key::Return)) << "still fading out: held, and answered once";
    EXPECT_EQ(ran, Ran { "OK" });
    loop->advance(0.31);
    EXPECT_FALSE(window->isKeyboardHeld());
    EXPECT_TRUE(window->handleKey(Key::Return));
    EXPECT_EQ(page->keys, std::vector<Key> { Key::Return });
}

// Edits in the prompt's field, through the window as the keyboard sends them: keys and
// committed text.
struct EditStep {
    // Set for a key press; otherwise typed holds committed text.
    std::optional<Key> key;
    std::string typed;
};

struct EditCase {
    const char* name;
    const char* initial;
    std::vector<EditStep> steps;
    const char* expected;
};

EditStep press(Key key) { return { key, {} }; }
EditStep type(const char* text) { return { std::nullopt, text }; }

class FieldEdits : public uitest::PageInKeyWindow<>, public testing::WithParamInterface<EditCase> {
protected:
    // Puts a two-line string on a recording pasteboard for the paste cases.
    void SetUp() override
    {
        PageInKeyWindow::SetUp();
        testbackend::RecordingPasteboard::install()->setString("粘贴\n文本");
    }
    void TearDown() override
    {
        // The pasteboard is removed before the base teardown so that no later test sees it.
        Pasteboard::install(nullptr);
        PageInKeyWindow::TearDown();
    }
};

TEST_P(FieldEdits, ReachThePromptsAnswer)
{
    const auto& c = GetParam();
    std::optional<std::string> answer;
    auto prompt = AlertController::make("Your name?", "", AlertController::Style::Alert);
    prompt->addTextFieldWithConfigurationHandler([&](TextField& field) { field.setText(c.initial); });
    // The handler reads the field through the local prompt, captured by reference, when Return
    // presses 完成.
    prompt->addAction(AlertAction::make("完成", AlertAction::Style::Default, [&](AlertAction&) { answer = prompt->textFields().front()->text(); }));
    page->presentViewController(prompt, true);
    loop->advance(0.31);
    // Asserted after the fade-in, since the steps go wherever the window's editing field points.
    ASSERT_EQ(window->editingField(), prompt->textFields().front().get());
    for (const auto& step : c.steps) {
        if (step.key)
            EXPECT_TRUE(window->handleKey(*step.key));
        else
            EXPECT_TRUE(window->handleTextInput(step.typed));
    }
    EXPECT_TRUE(window->handleKey(Key::Return));
    EXPECT_EQ(answer, std::optional<std::string>(c.expected));
    EXPECT_EQ(window->editingField(), nullptr) << "the answered panel's field is no longer edited";
}

// The caret starts at the end. "ab你好": Backspace removes 好 whole, Left moves before 你, Backspace
// removes b, giving "a你". "abc": Left, X gives abXc; Home, Y gives YabXc; End, Z gives YabXcZ.
// "你好ab": Home, Delete gives 好ab; Right, Delete gives 好b. Pasting turns the line break into a
// space.
INSTANTIATE_TEST_SUITE_P(Edits, FieldEdits,
    testing::Values(EditCase { "ClearedAndRetyped", "def", { press(Key::SelectAll), press(Key::Backspace), type("XYZ 你好") }, "XYZ 你好" },
        EditCase { "TypingReplacesTheSelection", "def", { press(Key::SelectAll), type("X"), type("你") }, "X你" },
        EditCase { "BackspaceTakesAWholeCharacter", "ab你好", { press(Key::Backspace), press(Key::Left), press(Key::Backspace) }, "a你" },
        EditCase { "DeleteTakesTheCharacterAfter", "你好ab", { press(Key::Home), press(Key::Delete), press(Key::Right), press(Key::Delete) }, "好b" },
        EditCase { "TypedAtTheInsertionPoint", "abc", { press(Key::Left), type("X"), press(Key::Home), type("Y"), press(Key::End), type("Z") }, "YabXcZ" },
        EditCase { "LeftEndsASelectionAtItsStart", "abc", { press(Key::SelectAll), press(Key::Left), type("X") }, "Xabc" },
        EditCase { "RightEndsASelectionAtItsEnd", "abc", { press(Key::SelectAll), press(Key::Right), type("X") }, "abcX" },
        EditCase { "EdgesStopTheKeys", "ab", { press(Key::Delete), press(Key::Right), press(Key::Home), press(Key::Backspace), press(Key::Left) }, "ab" },
        EditCase { "PasteReplacesTheSelectionOnOneLine", "def", { press(Key::SelectAll), press(Key::Paste) }, "粘贴 文本" },
        EditCase { "TypedLineBreaksBecomeSpaces", "", { type("a\nb") }, "a b" }),
    testsupport::CaseName());

} // namespace
