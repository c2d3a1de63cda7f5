// Alerts, action sheets, the older alert view and the share sheet: what they show, which
// handler a tap runs, and that a controller runs one handler once.
#include "UiTestSupport.h"

#include "ui/ActionSheet.h"
#include "ui/ActivityViewController.h"
#include "ui/AlertController.h"
#include "ui/AlertPanel.h"
#include "ui/AlertView.h"
#include "ui/Window.h"

using namespace ui;

namespace {

// buttonsOf walks the subviews depth-first and keeps every AlertButtonView in visiting order.
// tapView presses and releases at a view's centre in window coordinates, and the press must be
// accepted.
class Alerts : public uitest::PageInKeyWindow<> {
protected:
    std::vector<std::shared_ptr<AlertButtonView>> buttonsOf(View& root)
    {
        std::vector<std::shared_ptr<AlertButtonView>> found;
        // Wrapped in std::function so that the lambda can call itself.
        std::function<void(View&)> visit = [&](View& v) {
            for (auto& child : v.subviews()) {
                if (auto button = std::dynamic_pointer_cast<AlertButtonView>(child))
                    found.push_back(button);
                visit(*child);
            }
        };
        visit(root);
        return found;
    }
    void tapView(View& view)
    {
        Point p = view.convertToWindow(view.bounds().center());
        EXPECT_TRUE(window->handlePointer(TouchPhase::Began, p));
        window->handlePointer(TouchPhase::Ended, p);
    }
};

TEST_F(Alerts, ShareSheetRunsTheTappedHandlerOnce)
{
    std::vector<std::string> ran;
    auto sheet = AlertController::make(std::nullopt, "微信分享", AlertController::Style::ActionSheet);
    sheet->addAction(AlertAction::make("微信朋友圈", AlertAction::Style::Default, [&](AlertAction&) { ran.push_back("moments"); }));
    sheet->addAction(AlertAction::make("微信好友", AlertAction::Style::Default, [&](AlertAction&) { ran.push_back("friend"); }));
    sheet->addAction(AlertAction::make("取消", AlertAction::Style::Cancel, [&](AlertAction&) { ran.push_back("cancel"); }));
    page->presentViewController(sheet, true);
    loop->advance(0.31);
    // Three actions give three button views, in the order they were added.
    auto buttons = buttonsOf(*sheet->view());
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_GT(buttons[2]->frameInWindow().y(), buttons[1]->frameInWindow().maxY()) << "cancel sits apart at the bottom";

    uitest::RecordingContext context;
    window->drawHierarchy(context);
    EXPECT_NE(context.findText("微信分享"), nullptr);
    EXPECT_NE(context.findText("微信好友"), nullptr);

    // Taps "微信好友".
    tapView(*buttons[1]);
    EXPECT_EQ(ran, std::vector<std::string> { "friend" });
    EXPECT_EQ(page->presentedViewController(), nullptr) << "off the page before the handler ran";
    // After one handler has run, the controller refuses to run any other.
    EXPECT_FALSE(sheet->performActionAtIndex(0)) << "a second action never runs";
    // A tap on the old first button after dismissal runs nothing.
    tapView(*buttons[0]);
    loop->advance(0.31);
    EXPECT_EQ(ran, std::vector<std::string> { "friend" });
    EXPECT_EQ(sheet->view()->superview(), nullptr);
}

TEST_F(Alerts, TapBesideAnActionSheetIsItsCancelAction)
{
    int cancelled = 0;
    auto sheet = AlertController::make(std::nullopt, "微信分享", AlertController::Style::ActionSheet);
    sheet->addAction(AlertAction::make("微信好友", AlertAction::Style::Default));
    sheet->addAction(AlertAction::make("取消", AlertAction::Style::Cancel, [&](AlertAction&) { ++cancelled; }));
    page->presentViewController(sheet, false);
    // The point lies outside the sheet's buttons, so the tap counts as cancel.
    EXPECT_TRUE(window->handlePointer(TouchPhase::Began, { 187, 100 }));
    window->handlePointer(TouchPhase::Ended, { 187, 100 });
    EXPECT_EQ(cancelled, 1);
}

TEST_F(Alerts, PromptAnswersWithTheFieldText)
{
    std::optional<std::string> answer;
    auto prompt = AlertController::make("Name?", "", AlertController::Style::Alert);
    // The field starts with "default". A backspace then removes its last character, and typing "值"
    // appends, giving "defaul值".
    prompt->addTextFieldWithConfigurationHandler([](TextField& field) { field.setText("default"); });
    prompt->addAction(AlertAction::make("完成", AlertAction::Style::Default, [&](AlertAction&) {
        // The handler reads the prompt's first field at the moment of the tap, or an empty string
        // if there is none.
        answer = prompt->textFields().empty() ? std::string() : prompt->textFields()[0]->text();
    }));
    page->presentViewController(prompt, true);
    loop->advance(0.31);
    ASSERT_EQ(prompt->textFields().size(), 1u);
    EXPECT_TRUE(prompt->textFields()[0]->isFirstResponder());
    EXPECT_TRUE(window->handleBackspace());
    EXPECT_TRUE(window->handleTextInput("值"));
    tapView(*buttonsOf(*prompt->view()).at(0));
    EXPECT_EQ(answer, std::optional<std::string>("defaul值"));
}

// The window resized while a panel is up: the dimmed layer covers all of it, the panel stays
// in its middle, and the page under it takes the new size too.
TEST_F(Alerts, DimmedLayerAndPageFollowTheWindowSize)
{
    auto alert = AlertController::make("Saved", std::nullopt, AlertController::Style::Alert);
    alert->addAction(AlertAction::make("OK", AlertAction::Style::Cancel));
    page->presentViewController(alert, true);
    loop->advance(0.31);
    // The window is made wider, then landscape, then portrait again.
    for (Size size : { Size { 700, 900 }, Size { 667, 375 }, Size { 375, 667 } }) {
        window->transitionToSize(size);
        loop->advance(0.5);
        EXPECT_EQ(alert->view()->frameInWindow(), Rect(0, 0, size.width, size.height)) << size.width << "x" << size.height;
        EXPECT_EQ(page->view()->frameInWindow(), Rect(0, 0, size.width, size.height));
        auto buttons = buttonsOf(*alert->view());
        ASSERT_EQ(buttons.size(), 1u);
        // The panel is the superview of the alert's only button.
        const Rect panel = buttons[0]->superview()->frameInWindow();
        EXPECT_DOUBLE_EQ(panel.midX(), size.width / 2);
        EXPECT_DOUBLE_EQ(panel.midY(), size.height / 2);
    }
}

TEST_F(Alerts, ConfirmationPutsCancelOnTheLeft)
{
    std::vector<bool> answers;
    auto confirm = AlertController::make("Sure?", std::nullopt, AlertController::Style::Alert);
    confirm->addAction(AlertAction::make("好", AlertAction::Style::Default, [&](AlertAction&) { answers.push_back(true); }));
    confirm->addAction(AlertAction::make("取消", AlertAction::Style::Cancel, [&](AlertAction&) { answers.push_back(false); }));
    page->presentViewController(confirm, false);
    auto buttons = buttonsOf(*confirm->view());
    ASSERT_EQ(buttons.size(), 2u);
    // Cancel was added second, yet it must sit left of "好".
    EXPECT_LT(buttons[1]->frameInWindow().x(), buttons[0]->frameInWindow().x());
    tapView(*buttons[1]);
    EXPECT_EQ(answers, std::vector<bool> { false });
}

class RecordingAlertDelegate : public AlertViewDelegate {
public:
    // Records each clicked index in order.
    void clickedButtonAtIndex(AlertView&, long index) override { clicked.push_back(index); }
    std::vector<long> clicked;
};

TEST_F(Alerts, AlertViewWithOneOkButton)
{
    auto delegate = std::make_shared<RecordingAlertDelegate>();
    auto alert = AlertView::make("提示", "当前侧边栏未配置任何内容,请在侧边栏插件中进行配置", delegate, "OK");
    alert->show();
    ASSERT_EQ(AlertView::visibleAlerts().size(), 1u);
    // show attaches the alert to the key window.
    EXPECT_EQ(alert->window(), window.get());
    EXPECT_EQ(alert->numberOfButtons(), 1);
    uitest::RecordingContext context;
    window->drawHierarchy(context);
    EXPECT_NE(context.findText("提示"), nullptr);
    EXPECT_NE(context.findText("OK"), nullptr);
    tapView(*buttonsOf(*alert).at(0));
    EXPECT_EQ(delegate->clicked, std::vector<long> { 0 });
    // A tap removes the alert from the visible list and from its superview.
    EXPECT_TRUE(AlertView::visibleAlerts().empty());
    EXPECT_EQ(alert->superview(), nullptr);
}

TEST_F(Alerts, ActivitySheetOffersWhatIsNotExcluded)
{
    std::vector<std::pair<std::optional<std::string>, bool>> results;
    auto share = ActivityViewController::make({ ActivityItem::withText("App"), ActivityItem::withURL("https://example.test/") });
    share->setCompletionWithItemsHandler([&](std::optional<std::string> type, bool completed) { results.emplace_back(type, completed); });
    share->setExcludedActivityTypes({ ActivityType::Print, ActivityType::AirDrop });
    // With Print and AirDrop excluded, three types remain, in this order.
    EXPECT_EQ(share->availableActivityTypes(), (std::vector<std::string> { ActivityType::CopyToPasteboard, ActivityType::OpenInBrowser, ActivityType::Mail }));
    std::vector<std::string> performed;
    ActivityViewController::setPerformer([&](const std::string& type, const std::vector<ActivityItem>& items) {
        // items[1] is the URL item, so the record reads type ":" URL.
        performed.push_back(type + ":" + items[1].text);
        return true;
    });
    page->presentViewController(share, true);
    loop->advance(0.31);
    auto buttons = buttonsOf(*share->view());
    // Four button views appear while three types are available.
    ASSERT_EQ(buttons.size(), 4u);
    tapView(*buttons[0]);
    EXPECT_EQ(performed, std::vector<std::string> { std::string(ActivityType::CopyToPasteboard) + ":https://example.test/" });
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].first, std::optional<std::string>(ActivityType::CopyToPasteboard));
    EXPECT_TRUE(results[0].second);
    share->cancel();
    // Cancelling after a completed activity reports nothing more.
    EXPECT_EQ(results.size(), 1u);
    // The performer is shared, so it is cleared again for later tests.
    ActivityViewController::setPerformer({});
}

} // namespace

namespace {

TEST_F(Alerts, ActionSheetCountsOtherTitlesFromZeroAndCancelsApart)
{
    // tap is an index among the sheet's button views, where −1 taps beside the sheet.
    struct Case {
        const char* what;
        int tap; // index of the button view, -1: beside the sheet
        std::vector<std::string> expected;
    };
    // Each case builds and shows a new sheet. Other titles are counted from 0, so button view 1
    // reports "pressed 1", while the cancel button and a tap beside the sheet both run only the
    // cancel callback.
    for (auto& c : { Case { "second option", 1, { "pressed 1" } }, Case { "cancel button", 2, { "cancelled" } },
             Case { "beside the sheet", -1, { "cancelled" } } }) {
        std::vector<std::string> events;
        auto sheet = ActionSheet::make(
            "保存图片或识别二维码", "取消", { "保存图片到相册", "识别图片中的二维码" },
            [&](ActionSheet&, long index) { events.push_back("pressed " + std::to_string(index)); },
            [&](ActionSheet&) { events.push_back("cancelled"); });
        sheet->showInView(*page->view());
        ASSERT_TRUE(sheet->isVisible());
        if (c.tap >= 0) {
            tapView(*buttonsOf(*sheet).at(static_cast<size_t>(c.tap)));
        } else {
            // The point lies outside the sheet's buttons.
            window->handlePointer(TouchPhase::Began, { 187, 50 });
            window->handlePointer(TouchPhase::Ended, { 187, 50 });
        }
        EXPECT_EQ(events, c.expected) << c.what;
        // Every path hides the sheet and detaches it from its superview.
        EXPECT_FALSE(sheet->isVisible());
        EXPECT_EQ(sheet->superview(), nullptr);
        EXPECT_FALSE(sheet->cancel()) << "callbacks run once";
    }
}

} // namespace
