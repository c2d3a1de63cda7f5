// Wheel and touchpad scrolling over scroll views that do not page: the content moves within its
// size and insets, as under a drag; a view whose content fits leaves the wheel alone.
#include "UiTestSupport.h"
#include "common/CaseName.h"

#include "ui/TableView.h"
#include "ui/TextView.h"
#include "ui/Window.h"

#include <functional>
#include <vector>

using namespace ui;
using uitest::UiTest;

namespace {

class Rows final : public TableViewDataSource {
public:
    // 30 rows in a 400-high table exceed what fits, so the table can scroll.
    long numberOfRowsInSection(TableView&, long) override { return 30; }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, const IndexPath&) override { return std::make_shared<TableViewCell>(); }
};

// The notch form and touchpad form differ only in the third field; a notch of 1 moves the offset
// 40 points, while touchpad deltas move it by that many points.
View::ScrollWheelEvent notch(double dy) { return { 0, dy, false, false }; }
View::ScrollWheelEvent touchpad(double dy) { return { 0, dy, true, false }; }

struct WheelCase {
    const char* name;
    // Makes a new view per run, so no case sees another's offset.
    std::function<std::shared_ptr<ScrollView>()> make;
    std::vector<View::ScrollWheelEvent> events;
    bool taken;
    // The offset's y after the events, from the view's measures.
    std::function<double(const ScrollView&)> expectedY;
};

// 300 x 200 with content 1000 high.
std::shared_ptr<ScrollView> tallContent()
{
    // The offset's y can range from 0 to 1000 - 200 = 800.
    auto view = ScrollView::make({ 10, 10, 300, 200 });
    view->setContentSize({ 300, 1000 });
    return view;
}

// The largest offset's y: content height plus bottom inset less visible height; tallContent gives
// 1000 + 0 - 200 = 800.
double bottomOf(const ScrollView& view) { return view.contentSize().height + view.contentInset().bottom - view.bounds().height(); }

class WheelScrolling : public UiTest, public testing::WithParamInterface<WheelCase> { };

TEST_P(WheelScrolling, MovesTheContentWithinItsBounds)
{
    auto window = Window::make({ 0, 0, 375, 667 });
    auto view = GetParam().make();
    window->addSubview(view);
    // Lays the view out before events are aimed at it.
    view->layoutIfNeeded();
    // For tallContent the centre is window point (160, 110).
    const Point middle = view->convertToWindow(view->bounds().center());
    bool taken = false;
    for (const auto& event : GetParam().events)
        taken = window->handleScroll(middle, event) || taken;
    EXPECT_EQ(taken, GetParam().taken);
    EXPECT_DOUBLE_EQ(view->contentOffset().y, GetParam().expectedY(*view));
    // Every event has a zero horizontal delta, so x must stay 0.
    EXPECT_DOUBLE_EQ(view->contentOffset().x, 0);
}

INSTANTIATE_TEST_SUITE_P(Views, WheelScrolling,
    testing::Values(WheelCase { "NotchesDown", tallContent, { notch(1), notch(1), notch(1) }, true, [](const ScrollView&) { return 120.0; } },
        WheelCase { "DownThenUp", tallContent, { notch(1), notch(1), notch(-1) }, true, [](const ScrollView&) { return 40.0; } },
        WheelCase { "UpAtTheTopStays", tallContent, { notch(-1) }, true, [](const ScrollView&) { return 0.0; } },
        WheelCase { "StopsAtTheEnd", tallContent, std::vector<View::ScrollWheelEvent>(100, notch(1)), true, bottomOf },
        WheelCase { "TouchpadInPoints", tallContent, { touchpad(25), touchpad(5) }, true, [](const ScrollView&) { return 30.0; } },
        WheelCase { "InsetsWidenTheRange", [] {
            auto view = tallContent();
            // A top inset of 60 lets the offset's y fall to -60.
            view->setContentInset({ 60, 0, 20, 0 });
            return view; }, std::vector<View::ScrollWheelEvent>(100, notch(-1)), true, [](const ScrollView&) { return -60.0; } },
        WheelCase { "ContentThatFitsLeavesTheWheel", [] {
            auto view = ScrollView::make({ 10, 10, 300, 200 });
            // Content 150 high fits in 200, so the wheel is not taken and the offset stays 0.
            view->setContentSize({ 300, 150 });
            return view; }, { notch(1) }, false, [](const ScrollView&) { return 0.0; } },
        WheelCase { "ScrollingTurnedOff", [] {
            auto view = tallContent();
            view->setScrollEnabled(false);
            return view; }, { notch(1) }, false, [](const ScrollView&) { return 0.0; } },
        WheelCase { "LongTextInATextView", [] {
            auto view = TextView::make({ 10, 80, 355, 300 });
            view->setEditable(false);
            view->setText(std::string(4000, 'x') + "\nend");
            return std::static_pointer_cast<ScrollView>(view); }, std::vector<View::ScrollWheelEvent>(200, notch(1)), true, bottomOf },
        WheelCase { "TableWithMoreRowsThanFit", [] {
            // Kept static so the data source stays alive after the lambda returns.
            static auto rows = std::make_shared<Rows>();
            auto table = TableView::make({ 0, 100, 230, 400 });
            table->setDataSource(rows);
            // Two notches give 2 * 40 = 80.
            return std::static_pointer_cast<ScrollView>(table); }, { notch(1), notch(1) }, true, [](const ScrollView&) { return 80.0; } }),
    testsupport::CaseName());

TEST_F(UiTest, TextViewScrolledByTheWheelDrawsFromItsOffset)
{
    auto window = Window::make({ 0, 0, 375, 667 });
    auto text = TextView::make({ 0, 0, 375, 300 });
    text->setText(std::string(4000, 'x'));
    window->addSubview(text);
    text->layoutIfNeeded();
    ASSERT_GT(text->contentSize().height, 300);
    ASSERT_TRUE(window->handleScroll({ 100, 100 }, notch(1)));
    // One notch moves the text 40 points, as it does a plain scroll view.
    EXPECT_DOUBLE_EQ(text->contentOffset().y, 40);
}

// A text view scrolled to the end of a long text, whose text is then replaced: the offset stays
// where the new text can be seen, and it scrolls from there.
struct ReplacedTextCase {
    const char* name;
    std::string replacement;
    // The offset's y after the replacement, from the view's measures and the offset before it.
    std::function<double(const ScrollView&, double before)> expectedY;
};

// Lets gtest show the case's name.
void PrintTo(const ReplacedTextCase& c, std::ostream* out) { *out << c.name; }

class ReplacedText : public UiTest, public testing::WithParamInterface<ReplacedTextCase> { };

TEST_P(ReplacedText, KeepsTheTextViewsOffsetWithinTheNewText)
{
    auto window = Window::make({ 0, 0, 375, 667 });
    auto text = TextView::make({ 0, 0, 375, 300 });
    text->setText(std::string(4000, 'x'));
    window->addSubview(text);
    text->layoutIfNeeded();
    // 100 notches scroll far past the end, leaving the offset at the text's bottom.
    for (int notches = 0; notches < 100; ++notches)
        window->handleScroll({ 100, 100 }, notch(1));
    const double before = text->contentOffset().y;
    ASSERT_GT(before, 300);

    text->setText(GetParam().replacement);
    // The replaced text is laid out before its offset is checked.
    text->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(text->contentOffset().y, GetParam().expectedY(*text, before));
    // Some of the text is in view.
    EXPECT_LT(text->contentOffset().y, text->contentSize().height);
    // The wheel check applies only when the new text is taller than the view; short or empty text
    // cannot scroll.
    if (text->contentSize().height > text->bounds().height()) {
        window->handleScroll({ 100, 100 }, notch(-1));
        EXPECT_DOUBLE_EQ(text->contentOffset().y, GetParam().expectedY(*text, before) - 40) << "the wheel moves it on";
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, ReplacedText,
    testing::Values(ReplacedTextCase { "ShortTextThatFits", "Short", [](const ScrollView&, double) { return 0.0; } },
        ReplacedTextCase { "ShorterTextThatScrolls", std::string(2000, 'y'), [](const ScrollView& view, double) { return bottomOf(view); } },
        ReplacedTextCase { "LongerText", std::string(8000, 'z'), [](const ScrollView&, double before) { return before; } },
        ReplacedTextCase { "EmptyText", "", [](const ScrollView&, double) { return 0.0; } }),
    testsupport::CaseName());

} // namespace
