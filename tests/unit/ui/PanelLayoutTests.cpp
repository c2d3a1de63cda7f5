// Panels show their whole text: an alert's title and message wrap over as many lines as they
// need (no line is cut), a sheet grows with its rows, and a panel taller than the window keeps
// to the window and scrolls so that every button can be reached and tapped.
#include "UiTestSupport.h"
#include "common/CaseName.h"

#include "ui/ActionSheet.h"
#include "ui/AlertPanel.h"
#include "ui/AlertView.h"
#include "ui/Application.h"
#include "ui/Window.h"

#include <algorithm>

using namespace ui;
using uitest::UiTest;

namespace {

// Desktop fonts give a Chinese character a full em and a Latin letter about 0.6 of one; the
// text panels must wrap with such widths, where a text of Chinese has no space to break at.
class WideCharacterMeasurer final : public TextMeasurer {
public:
    // UTF-8 continuation bytes (10xxxxxx) are skipped, so each code point counts once: an ASCII
    // character is 0.6 em wide and any multi-byte character is a full em. The height is always 1.2
    // em, whatever the text.
    Size measure(const std::string& text, const Font& font) override
    {
        double width = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            const auto byte = static_cast<unsigned char>(text[i]);
            if ((byte & 0xC0) == 0x80)
                continue;
            width += byte < 0x80 ? 0.6 * font.size : font.size;
        }
        return { width, font.size * 1.2 };
    }
};

// Drops spaces and newlines, so text wrapped at a space or split at a newline compares equal to
// the source.
std::string withoutBreaks(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c != ' ' && c != '\n')
            out += c;
    }
    return out;
}

// Joins the lines with no separator, which only matches the source once withoutBreaks has been
// applied to both.
std::string joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const auto& line : lines)
        out += line;
    return out;
}

class PanelLayout : public UiTest {
protected:
    void SetUp() override
    {
        // The measurer is installed before any panel exists, so every text measured in these tests
        // uses the widths above.
        UiTest::SetUp();
        TextMeasurer::install(std::make_shared<WideCharacterMeasurer>());
        Application::shared().reset();
        // The window is 375 by 667, and the controller shown in it has a view for sheets to be
        // shown in. The window is made key and visible so that an alert's show() has a window to
        // join.
        window = Window::make({ 0, 0, 375, 667 });
        page = std::make_shared<ViewController>();
        window->setRootViewController(page);
        window->makeKeyAndVisible();
    }
    void TearDown() override
    {
        // Removes the measurer so that later tests measure with whatever is installed by default.
        TextMeasurer::install(nullptr);
        UiTest::TearDown();
    }

    static AlertPanelView* panelIn(View& root)
    {
        // Depth-first, parent before children, returning the first alert panel found, or nullptr
        // if the tree has none. std::function lets the lambda call itself.
        std::function<AlertPanelView*(View&)> find = [&](View& v) -> AlertPanelView* {
            if (auto* panel = dynamic_cast<AlertPanelView*>(&v))
                return panel;
            for (auto& child : v.subviews()) {
                if (auto* found = find(*child))
                    return found;
            }
            return nullptr;
        };
        return find(root);
    }

    // Scrolls the panel with wheel notches over its middle until the view lies wholly inside
    // the panel, then taps it. False when it never came into view.
    bool scrollToAndTap(AlertPanelView& panel, View& view)
    {
        // Every notch is sent at the same point, the panel's centre in window coordinates, worked
        // out once.
        const Point middle = panel.convertToWindow(panel.bounds().center());
        const Rect visible = panel.frameInWindow();
        for (int notch = 0; notch < 100; ++notch) {
            const Rect frame = view.frameInWindow();
            // Half a point of slack allows for fractional frames at the panel's edges.
            if (frame.minY() >= visible.minY() - 0.5 && frame.maxY() <= visible.maxY() + 0.5) {
                const Point p = frame.center();
                window->handlePointer(TouchPhase::Began, p);
                window->handlePointer(TouchPhase::Ended, p);
                return true;
            }
            View::ScrollWheelEvent wheel;
            // Scrolls up with -1 while the view is above the visible part and down with +1
            // otherwise. At most 100 notches are tried.
            wheel.deltaY = frame.minY() < visible.minY() ? -1 : 1;
            // Stops as soon as the window reports that the wheel was not handled, as it would over
            // a panel that cannot scroll.
            if (!window->handleScroll(middle, wheel))
                return false;
        }
        return false;
    }

    std::shared_ptr<Window> window;
    std::shared_ptr<ViewController> page;
};

// Holds the title and message to show and the number of lines each must wrap to.
struct TextCase {
    const char* name;
    std::string title;
    std::string message;
    size_t titleLines;
    size_t messageLines;
};

class AlertText : public PanelLayout, public testing::WithParamInterface<TextCase> { };

std::string repeated(const std::string& piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

} // namespace

TEST_P(AlertText, WrapsTheWholeTextOverItsLines)
{
    const auto& c = GetParam();
    // No delegate, one button titled "OK". show() puts the panel into the key window, where
    // panelIn finds it.
    auto alert = AlertView::make(c.title, c.message, {}, "OK");
    alert->show();
    auto* panel = panelIn(*window);
    ASSERT_NE(panel, nullptr);

    EXPECT_EQ(panel->titleLines().size(), c.titleLines);
    EXPECT_EQ(panel->messageLines().size(), c.messageLines);
    // Nothing is lost, and every line fits the panel's text width.
    EXPECT_EQ(withoutBreaks(joined(panel->messageLines())), withoutBreaks(c.message));
    EXPECT_EQ(withoutBreaks(joined(panel->titleLines())), withoutBreaks(c.title));
    // The text width is the alert's width less 32 points of side padding.
    const double textWidth = AlertPanelView::alertWidth - 32;
    for (const auto& line : panel->messageLines())
        EXPECT_LE(TextMeasurer::measureText(line, Font::systemFont(13)).width, textWidth) << line;
    for (const auto& line : panel->titleLines())
        EXPECT_LE(TextMeasurer::measureText(line, Font::boldSystemFont(17)).width, textWidth) << line;

    // The panel is as tall as its lines and its one button.
    const double expected = 20 + static_cast<double>(c.titleLines) * AlertPanelView::alertTitleLineHeight + (c.titleLines && c.messageLines ? 4 : 0)
        + static_cast<double>(c.messageLines) * AlertPanelView::textLineHeight + 20 + AlertPanelView::alertButtonHeight;
    EXPECT_DOUBLE_EQ(panel->frame().height(), expected);
    EXPECT_FALSE(panel->isScrollable());

    // Each line is drawn, in order, one below the other.
    uitest::RecordingContext context;
    window->drawHierarchy(context);
    std::vector<std::string> drawn;
    double lastY = -1;
    // Takes a text draw call only if it is the next expected message line and lies below the last
    // one taken, and stops after the last line. Title and button draws are skipped, so drawn
    // equals the lines only if each is drawn, in order, going down.
    for (const auto& call : context.calls) {
        if (call.kind != uitest::DrawCall::Kind::Text || drawn.size() == panel->messageLines().size())
            continue;
        if (call.text != panel->messageLines()[drawn.size()] || call.rect.y() <= lastY)
            continue;
        drawn.push_back(call.text);
        lastY = call.rect.y();
    }
    EXPECT_EQ(drawn, panel->messageLines());
}

// LineBreaks has four lines, the third empty. OneLongWord is 80 letters at 7.8 points each, 624
// points with no space to break at, so the word itself is split over 3 lines. An empty title has
// no lines and leaves out the 4-point gap.
INSTANTIATE_TEST_SUITE_P(Texts, AlertText, testing::Values(TextCase { "OneLine", "提示", "OK?", 1, 1 },
                                               // 26 characters at 13 points: 338 points, wider than the panel's 238.
                                               TextCase { "EmptySideMenu", "提示", "当前侧边栏未配置任何内容,请在侧边栏插件中进行配置", 1, 2 }, TextCase { "LongScriptAlert", "", repeated("The quick brown fox jumps over the lazy dog. ", 6) + "End", 0, 10 }, TextCase { "LineBreaks", "", "first\nsecond\n\nfourth", 0, 4 }, TextCase { "LongTitle", repeated("标题", 10), "正文", 2, 1 }, TextCase { "OneLongWord", "", repeated("x", 80), 0, 3 }),
    testsupport::CaseName());

TEST_F(PanelLayout, AlertTallerThanTheWindowScrollsToItsButton)
{
    bool answered = false;
    // The delegate writes through a pointer to the test's local flag, which outlives the alert for
    // the whole test.
    struct Delegate : Object, AlertViewDelegate {
        bool* answered;
        void clickedButtonAtIndex(AlertView&, long) override { *answered = true; }
    };
    auto delegate = std::make_shared<Delegate>();
    delegate->answered = &answered;
    // 200 repeats make the message far taller than the 667-point window.
    auto alert = AlertView::make("提示", repeated("很长的消息。", 200), delegate, "OK");
    alert->show();
    auto* panel = panelIn(*window);
    ASSERT_NE(panel, nullptr);

    EXPECT_TRUE(panel->isScrollable());
    // The panel stays within the window, edgeMargin away from both the top and the bottom, and its
    // content is taller than that.
    EXPECT_DOUBLE_EQ(panel->frame().height(), 667 - 2 * AlertPanelView::edgeMargin);
    EXPECT_GT(panel->contentHeight(), panel->frame().height());
    ASSERT_EQ(panel->buttonViews().size(), 1u);
    // The one button is below the visible part, so it can only be tapped after the panel has
    // scrolled.
    EXPECT_TRUE(scrollToAndTap(*panel, *panel->buttonViews().front()));
    EXPECT_TRUE(answered);
}

TEST_F(PanelLayout, SheetGrowsWithItsRowsAndScrollsWhenTallerThanTheWindow)
{
    struct Case {
        const char* name;
        size_t rows;
        bool scrolls;
    };
    // Three and eight rows fit in the window; twenty do not, so only that case scrolls.
    for (const auto& c : { Case { "three rows", 3, false }, Case { "eight rows", 8, false }, Case { "twenty rows", 20, true } }) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> titles;
        for (size_t i = 0; i < c.rows; ++i)
            titles.push_back("选项 " + std::to_string(i));
        // Every row, and the cancel button, can be reached and tapped.
        for (size_t target = 0; target <= c.rows; ++target) {
            // -2 means no callback has run, and the cancel callback sets -1.
            long pressed = -2;
            // A new sheet for each target, because a tap on any button hides the sheet.
            auto sheet = ActionSheet::make(
                "标题", "取消", titles, [&](ActionSheet&, long index) { pressed = index; },
                [&](ActionSheet&) { pressed = -1; });
            sheet->showInView(*page->view());
            auto* panel = panelIn(*sheet);
            ASSERT_NE(panel, nullptr);
            // 14 points, a title line and 14 more points, then one button per row plus cancel,
            // then 8 points.
            const double content = 14 + AlertPanelView::textLineHeight + 14 + static_cast<double>(c.rows + 1) * AlertPanelView::sheetButtonHeight + 8;
            EXPECT_DOUBLE_EQ(panel->contentHeight(), content);
            EXPECT_EQ(panel->isScrollable(), c.scrolls);
            const Rect frame = panel->frameInWindow();
            // The panel stays below the status bar plus the edge margin and at least 8 points
            // above the window's bottom, with half a point of slack.
            EXPECT_GE(frame.minY(), Application::shared().statusBarFrameHeight() + AlertPanelView::edgeMargin - 0.5);
            EXPECT_LE(frame.maxY(), 667 - 8 + 0.5);
            if (!c.scrolls) {
                EXPECT_DOUBLE_EQ(frame.height(), content);
            }

            // The buttons come in the order of the titles, the cancel button last.
            auto button = panel->buttonViews().at(target);
            ASSERT_TRUE(scrollToAndTap(*panel, *button)) << "row " << target;
            EXPECT_EQ(pressed, target == c.rows ? -1 : static_cast<long>(target)) << "row " << target;
            EXPECT_FALSE(sheet->isVisible());
        }
    }
}

TEST_F(PanelLayout, DragOnAScrollingSheetScrollsAndTapsNothing)
{
    // Twenty rows with no title make the sheet taller than the window.
    std::vector<std::string> titles(20, "选项");
    long pressed = -2;
    auto sheet = ActionSheet::make(
        std::nullopt, "取消", titles, [&](ActionSheet&, long index) { pressed = index; }, [&](ActionSheet&) { pressed = -1; });
    sheet->showInView(*page->view());
    auto* panel = panelIn(*sheet);
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->isScrollable());

    const Point start = panel->buttonViews().at(5)->frameInWindow().center();
    window->handlePointer(TouchPhase::Began, start);
    // Ten moves of 12 points upwards, 120 in all, end as a drag. So the panel scrolls by 120, and
    // the touch that began on row 5 presses nothing.
    for (int step = 1; step <= 10; ++step)
        window->handlePointer(TouchPhase::Moved, { start.x, start.y - 12.0 * step });
    window->handlePointer(TouchPhase::Ended, { start.x, start.y - 120 });

    EXPECT_NEAR(panel->scrollOffset(), 120, 0.5);
    EXPECT_EQ(pressed, -2) << "the drag pressed no row";
    EXPECT_TRUE(sheet->isVisible());
    // Dragging past either end stops at it.
    panel->setScrollOffset(-50);
    EXPECT_DOUBLE_EQ(panel->scrollOffset(), 0);
    panel->setScrollOffset(1e6);
    EXPECT_DOUBLE_EQ(panel->scrollOffset(), panel->contentHeight() - panel->bounds().height());
}
