// The system share sheet on the test backend: what each activity does with the shared link
// (recording pasteboard and URL opener), which activities are offered, how the sheet lays out
// and draws them, and that its completion runs exactly once.
#include "../ui/UiTestSupport.h"
#include "common/CapturedLog.h"
#include "common/CaseName.h"

#include "testing/RecordingPasteboard.h"
#include "testing/RecordingURLOpener.h"
#include "ui/ActivityViewController.h"
#include "ui/AlertPanel.h"
#include "ui/Window.h"

#include <optional>
#include <set>

using namespace ui;

namespace {

// The query holds & and =, which the mail body must percent-encode.
constexpr const char* sharedURL = "https://example.test/page?id=1&x=y";
// Non-ASCII text shared as the text item; it reappears percent-encoded as the mail subject.
constexpr const char* appName = "测试 App";

// The page's exclusions: Mail among them, so a sheet from the page offers copy and open only.
const std::vector<std::string> pageExclusions {
    ActivityType::Print,
    ActivityType::SaveToCameraRoll,
    ActivityType::AddToReadingList,
    ActivityType::Mail,
    ActivityType::PostToFlickr,
    ActivityType::PostToVimeo,
    ActivityType::AirDrop,
};

// One call of the completion handler: the chosen activity type (nullopt on cancel) and whether it
// completed. Outcomes are compared whole, so tests check the exact sequence of calls.
struct Outcome {
    std::optional<std::string> type;
    bool completed;
    bool operator==(const Outcome&) const = default;
};

class ShareSheet : public uitest::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // Recording backends take the place of the pasteboard and URL opener so copies and opens
        // can be inspected, and the performer is set empty at the start of every test.
        pasteboard = testbackend::RecordingPasteboard::install();
        opener = testbackend::RecordingURLOpener::install();
        ActivityViewController::setPerformer({});
        window = Window::make({ 0, 0, 375, 667 });
        page = std::make_shared<ViewController>();
        window->setRootViewController(page);
        window->makeKeyAndVisible();
    }

    // Shares text, a 4-by-4 image and the link, applies the exclusions and presents the sheet,
    // then advances 0.31 s so the presentation has settled before the test touches it.
    std::shared_ptr<ActivityViewController> present(std::vector<std::string> excluded)
    {
        auto sheet = ActivityViewController::make({ ActivityItem::withText(appName), ActivityItem::withImage(uitest::solidImage(4, 4)),
            ActivityItem::withURL(sharedURL) });
        sheet->setExcludedActivityTypes(std::move(excluded));
        // As the page does: the completion dismisses the sheet.
        sheet->setCompletionWithItemsHandler([this, weak = std::weak_ptr<ActivityViewController>(sheet)](std::optional<std::string> type, bool completed) {
            outcomes.push_back({ std::move(type), completed });
            if (auto sheet = weak.lock())
                sheet->dismissViewController(true);
        });
        page->presentViewController(sheet, true);
        loop->advance(0.31);
        return sheet;
    }

public:
    std::vector<std::shared_ptr<AlertButtonView>> buttonsOf(ActivityViewController& sheet)
    {
        // The sheet's first subview is taken as the alert panel. If it is anything else the list
        // comes back empty, so a title lookup fails instead of crashing.
        auto* panel = dynamic_cast<AlertPanelView*>(sheet.view()->subviews().at(0).get());
        return panel ? panel->buttonViews() : std::vector<std::shared_ptr<AlertButtonView>> {};
    }

    std::shared_ptr<AlertButtonView> buttonTitled(ActivityViewController& sheet, const std::string& title)
    {
        for (auto& button : buttonsOf(sheet)) {
            if (button->spec().title == title)
                return button;
        }
        return nullptr;
    }

    void tapAt(Point p)
    {
        // The window must accept the touch's start; the 0.31 s advance lets any dismissal that the
        // tap starts finish.
        EXPECT_TRUE(window->handlePointer(TouchPhase::Began, p));
        window->handlePointer(TouchPhase::Ended, p);
        loop->advance(0.31);
    }
    void tapView(View& view) { tapAt(view.convertToWindow(view.bounds().center())); }

protected:
    std::shared_ptr<testbackend::RecordingPasteboard> pasteboard;
    std::shared_ptr<testbackend::RecordingURLOpener> opener;
    std::shared_ptr<Window> window;
    std::shared_ptr<ViewController> page;
    std::vector<Outcome> outcomes;
};

// One tapped activity: handledSchemes are the schemes the opener claims; copied, opened and logged
// are the expected pasteboard writes, opened URLs and log lines; completed is the flag passed to
// the handler.
struct ActivityCase {
    const char* title;
    const char* type;
    std::set<std::string> handledSchemes;
    std::vector<std::string> copied;
    std::vector<std::string> opened;
    bool completed;
    std::vector<std::string> logged {}; // nothing opens the address: the line that says so
};

std::string caseName(const ActivityCase& c)
{
    // Adds suffixes to the title so that same-titled cases differ; for example, an open with
    // nothing handled and not completed gives "Open in Browser_not_completed".
    return std::string(c.title) + (c.handledSchemes.empty() ? "" : "_handled") + (c.completed ? "" : "_not_completed");
}

// gtest prints a parameter with this overload, showing its title and whether any scheme is
// handled.
void PrintTo(const ActivityCase& c, std::ostream* out)
{
    *out << c.title << (c.handledSchemes.empty() ? " (nothing handles it)" : "");
}

class ShareSheetActivity : public ShareSheet, public testing::WithParamInterface<ActivityCase> { };

TEST_P(ShareSheetActivity, TappedActivityActsOnTheLinkAndCompletesOnce)
{
    auto& c = GetParam();
    // The schemes are set before presenting so the opener answers the tap with them.
    opener->setHandledSchemes(c.handledSchemes);
    auto sheet = present({});
    auto button = buttonTitled(*sheet, c.title);
    ASSERT_NE(button, nullptr) << c.title;
    // Capture starts just before the tap, so only lines produced by the activity are compared.
    testsupport::CapturedLog log;
    tapView(*button);

    EXPECT_EQ(log.lines(), c.logged);
    EXPECT_EQ(pasteboard->writtenStrings(), c.copied);
    EXPECT_EQ(opener->openedURLs(), c.opened);
    // Exactly one completion carries the tapped type; in these cases an open completes only when
    // its scheme is handled.
    EXPECT_EQ(outcomes, (std::vector<Outcome> { { std::string(c.type), c.completed } }));
    EXPECT_EQ(page->presentedViewController(), nullptr);
    EXPECT_EQ(sheet->view()->superview(), nullptr) << "the sheet is off the window";
    EXPECT_FALSE(sheet->chooseActivity(c.type)) << "a finished sheet does nothing more";
    // A late cancel must not call the handler a second time, so the count stays at one.
    sheet->cancel();
    EXPECT_EQ(outcomes.size(), 1u);
}

// The app name is the subject and the shared link is the body, each percent-encoded, including the
// link's colon, slashes, ?, & and =.
const std::string mailURL = "mailto:?subject=%E6%B5%8B%E8%AF%95%20App&body=https%3A%2F%2Fexample.test%2Fpage%3Fid%3D1%26x%3Dy";

// Each opening activity appears twice: with its scheme handled, so the address opens and
// completes, and with none handled, so nothing opens, a log line explains it and the completion
// reports false.
INSTANTIATE_TEST_SUITE_P(Activities, ShareSheetActivity,
    testing::Values(ActivityCase { "Copy Link", ActivityType::CopyToPasteboard, {}, { sharedURL }, {}, true },
        ActivityCase { "Open in Browser", ActivityType::OpenInBrowser, { "https" }, {}, { sharedURL }, true },
        ActivityCase { "Open in Browser", ActivityType::OpenInBrowser, {}, {}, {}, false,
            { std::string("openURL: no program on this system opens https: addresses; \"") + sharedURL + "\" is not opened" } },
        ActivityCase { "Mail", ActivityType::Mail, { "mailto" }, {}, { mailURL }, true },
        ActivityCase { "Mail", ActivityType::Mail, {}, {}, {}, false, { "openURL: no program on this system opens mailto: addresses; \"" + mailURL + "\" is not opened" } }),
    testsupport::CaseName());

TEST_F(ShareSheet, PageExclusionsLeaveCopyAndOpen)
{
    auto sheet = present(pageExclusions);
    // The page's exclusions leave only copy and open, in that order, with Cancel as the final
    // button.
    EXPECT_EQ(sheet->availableActivityTypes(), (std::vector<std::string> { ActivityType::CopyToPasteboard, ActivityType::OpenInBrowser }));
    std::vector<std::string> titles;
    for (auto& button : buttonsOf(*sheet))
        titles.push_back(button->spec().title);
    EXPECT_EQ(titles, (std::vector<std::string> { "Copy Link", "Open in Browser", "Cancel" }));
    EXPECT_FALSE(sheet->chooseActivity(ActivityType::Mail)) << "an excluded activity cannot be chosen";
    EXPECT_TRUE(outcomes.empty());
    EXPECT_TRUE(opener->openedURLs().empty());
}

// Every activity count the sheet can show: the buttons sit on the screen one below the
// other, cancel last and apart, and each title is drawn inside its button.
TEST_F(ShareSheet, LaysOutEachActivityCountWithReadableTitles)
{
    // Each set excludes one activity more than the one before, so the loop sees a decreasing
    // number of activity buttons.
    const std::vector<std::string> exclusions[] = {
        {},
        { ActivityType::Mail },
        { ActivityType::Mail, ActivityType::OpenInBrowser },
    };
    for (auto& excluded : exclusions) {
        auto sheet = present(excluded);
        auto buttons = buttonsOf(*sheet);
        ASSERT_EQ(buttons.size(), sheet->availableActivityTypes().size() + 1);
        // The window is drawn into a recording context so each title's drawn rectangle and font
        // can be checked against its button.
        uitest::RecordingContext context;
        window->drawHierarchy(context);
        Rect screen = window->bounds();
        for (size_t i = 0; i < buttons.size(); ++i) {
            Rect frame = buttons[i]->frameInWindow();
            SCOPED_TRACE(buttons[i]->spec().title);
            EXPECT_GE(frame.height(), 44);
            EXPECT_GE(frame.x(), screen.x());
            EXPECT_LE(frame.maxX(), screen.maxX());
            EXPECT_GE(frame.y(), screen.y());
            EXPECT_LE(frame.maxY(), screen.maxY());
            if (i > 0) {
                // Each button starts at or below the previous one's bottom, so the buttons never
                // overlap.
                EXPECT_GE(frame.y(), buttons[i - 1]->frameInWindow().maxY());
            }
            auto* text = context.findText(buttons[i]->spec().title);
            ASSERT_NE(text, nullptr);
            EXPECT_GE(text->rect.x(), frame.x());
            EXPECT_LE(text->rect.maxX(), frame.maxX());
            EXPECT_GE(text->font.size, 12);
        }
        EXPECT_GT(buttons.back()->frameInWindow().y(), buttons[buttons.size() - 2]->frameInWindow().maxY()) << "cancel sits apart";
        // Tapping Cancel dismisses each sheet before the next is presented, which leaves one
        // outcome per pass and three in total.
        tapView(*buttons.back());
    }
    EXPECT_EQ(outcomes.size(), 3u);
}

TEST_F(ShareSheet, CancelCompletesOnceWithoutAnActivity)
{
    struct {
        const char* how;
        std::function<void(ShareSheet&, ActivityViewController&)> cancel;
    } ways[] = {
        { "cancel button", [](ShareSheet& t, ActivityViewController& s) { t.tapView(*t.buttonTitled(s, "Cancel")); } },
        { "tap outside the panel", [](ShareSheet& t, ActivityViewController&) { t.tapAt({ 10, 20 }); } },
    };
    for (auto& way : ways) {
        SCOPED_TRACE(way.how);
        // Outcomes are cleared for each way, so each way is checked alone.
        outcomes.clear();
        auto sheet = present({});
        way.cancel(*this, *sheet);
        // Both ways report no activity and not completed, exactly once.
        EXPECT_EQ(outcomes, (std::vector<Outcome> { { std::nullopt, false } }));
        EXPECT_EQ(page->presentedViewController(), nullptr);
        // After dismissal, a cancel or a chosen activity changes nothing: the count stays at one
        // and the pasteboard stays empty.
        sheet->cancel();
        EXPECT_FALSE(sheet->chooseActivity(ActivityType::CopyToPasteboard));
        EXPECT_EQ(outcomes.size(), 1u);
        EXPECT_TRUE(pasteboard->writtenStrings().empty());
    }
}

TEST(ShareSheetMailto, SubjectAndBodyArePercentEncoded)
{
    struct {
        const char* subject;
        const char* body;
        const char* url;
    } cases[] = {
        { "App", "https://a.test/", "mailto:?subject=App&body=https%3A%2F%2Fa.test%2F" },
        { "a&b=c?d", "x y+z#f", "mailto:?subject=a%26b%3Dc%3Fd&body=x%20y%2Bz%23f" },
        { "测试", "100%", "mailto:?subject=%E6%B5%8B%E8%AF%95&body=100%25" },
        { "-._~", "", "mailto:?subject=-._~&body=" },
    };
    // Worked cases: &, =, ?, space, + and # are escaped, % becomes %25, non-ASCII is escaped as
    // UTF-8 bytes, -._~ stay as they are, and an empty body leaves body= with no value.
    for (auto& c : cases)
        EXPECT_EQ(ActivityViewController::mailtoURL(c.subject, c.body), c.url) << c.subject;
}

TEST(ShareSheetPerformer, CopyWithoutALinkCopiesTheText)
{
    auto pasteboard = testbackend::RecordingPasteboard::install();
    // Without a link item, copy falls back to the text. Open needs a link, so it reports false,
    // and an empty item list copies nothing and reports false.
    EXPECT_TRUE(ActivityViewController::performStandardActivity(ActivityType::CopyToPasteboard, { ActivityItem::withText("only text") }));
    EXPECT_EQ(pasteboard->string(), std::optional<std::string>("only text"));
    EXPECT_FALSE(ActivityViewController::performStandardActivity(ActivityType::OpenInBrowser, { ActivityItem::withText("only text") }));
    EXPECT_FALSE(ActivityViewController::performStandardActivity(ActivityType::CopyToPasteboard, {}));
}

} // namespace
