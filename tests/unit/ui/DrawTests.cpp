// What the chrome draws, through a recording graphics context: bars with titles and items,
// buttons with the image above the title, the progress bar, the progress overlay; and images
// and text measuring without a backend.
#include "UiTestSupport.h"

#include "base/Bundle.h"
#include "common/ScratchFolder.h"
#include "ui/Button.h"
#include "ui/ImageContext.h"
#include "ui/ImageView.h"
#include "ui/NavigationController.h"
#include "ui/ProgressView.h"
#include "ui/TableView.h"
#include "ui/Window.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>

using namespace ui;
using uitest::DrawCall;
using uitest::UiTest;

namespace {

// One fixture a behaviour, each on a fresh manual clock.
class BarDrawing : public UiTest { };
class ProgressDrawing : public UiTest { };
class TextDrawing : public UiTest { };
class ImageDrawing : public UiTest { };
// Each test here exchanges a class's implementation for a wrapper and restores it through the same
// exchange call before it ends, so the exchanges do not leak into other tests.
class ClassLoadHooks : public UiTest { };

TEST_F(BarDrawing, ToolbarButtonPutsTheImageAboveTheTitle)
{
    auto image = uitest::solidImage(25, 25);
    auto button = ButtonFactory::makeButton({ .frame = { 0, 0, 55, 55 }, .title = "首页", .titleColor = Color { 1, 0, 0, 1 }, .titleFont = Font::systemFont(10), .image = image, .selectedImage = image, .spacing = 2 });
    EXPECT_EQ(button->titleForState(ControlStateSelected), "首页");
    EXPECT_EQ(button->imageForState(ControlStateSelected), image);
    // With a 10-point title 12 points tall, the stack is 25 + 2 + 12 = 39 points high in a
    // 55-point frame, leaving 8 above and 8 below. The image spans 8 to 33 and the title 35 to 47,
    // so image top plus title bottom is 55.
    Rect imageRect = button->imageRect(), titleRect = button->titleRect();
    EXPECT_DOUBLE_EQ(titleRect.minY() - imageRect.maxY(), 2);
    EXPECT_DOUBLE_EQ(imageRect.midX(), 27.5);
    EXPECT_NEAR(imageRect.minY() + titleRect.maxY(), 55, 1e-9) << "the pair is centred";

    uitest::RecordingContext context;
    button->drawHierarchy(context);
    const DrawCall* title = context.findText("首页");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->color, (Color { 1, 0, 0, 1 }));
    EXPECT_EQ(title->font.size, 10);
    // The same image is set for two states, yet only one image is drawn: the one for the button's
    // current state.
    ASSERT_EQ(context.count(DrawCall::Kind::Image), 1u);
}

// A 120-pixel image at scale 2 is 60 points, taller than the frame allows. Its height becomes 55
// less the 12-point title line and the 2-point spacing, which is 41, and its width follows to keep
// it square.
TEST_F(BarDrawing, OversizedButtonImageShrinksToLeaveRoomForTheTitle)
{
    auto button = ButtonFactory::makeButton({ .frame = { 0, 0, 55, 55 }, .title = "T", .titleFont = Font::systemFont(10), .image = uitest::solidImage(120, 120, 2), .spacing = 2 });
    Rect imageRect = button->imageRect();
    EXPECT_DOUBLE_EQ(imageRect.height(), 55 - 12 - 2);
    EXPECT_DOUBLE_EQ(imageRect.width(), imageRect.height());
}

// Rows with an opaque background of their own, under a logo, as a side menu shows them.
class ColouredRows final : public TableViewDataSource {
public:
    // Five rows, each with an opaque blue background. The row height is 44 points, as the pixel
    // checks below take it.
    long numberOfRowsInSection(TableView&, long) override { return 5; }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, const IndexPath&) override
    {
        auto cell = std::make_shared<TableViewCell>();
        cell->setBackgroundColor(Color { 0, 0, 1, 1 });
        return cell;
    }
};

class TableDrawing : public UiTest { };

TEST_F(TableDrawing, SeparatorsShowOverColouredRowsAndStayInTheTable)
{
    auto menu = View::make({ 0, 0, 230, 400 });
    auto logo = View::make({ 0, 0, 230, 100 });
    logo->setBackgroundColor(Color { 1, 0, 0, 1 });
    auto table = TableView::make({ 0, 100, 230, 300 });
    auto rows = std::make_shared<ColouredRows>();
    table->setDataSource(rows);
    table->setSeparatorColor(Color::lightGray());
    table->setTableFooterView(View::make());
    menu->addSubview(logo);
    menu->addSubview(table);
    table->reloadData();
    menu->layoutIfNeeded();

    // ARGB of the pixel at a point (scale 2: the half-point line covers whole pixels).
    auto pixelAt = [&](double x, double y) {
        // The whole menu is rendered again at each call, opaque and at scale 2, so the image is
        // 460 pixels wide. Point (100, 143.5) maps to pixel row 287 and column 200 of the
        // row-major ARGB buffer.
        ImageContext context(menu->bounds().size, true, 2);
        context.renderView(*menu);
        auto image = context.image();
        return image->pixels()[static_cast<size_t>(std::lround(y * 2)) * static_cast<size_t>(image->pixelWidth()) + static_cast<size_t>(std::lround(x * 2))];
    };
    // These are opaque ARGB values: what the light-grey separator, the blue rows and the red logo
    // must come out as.
    constexpr std::uint32_t grey = 0xffaaaaaa, blue = 0xff0000ff, red = 0xffff0000;
    // The first row's line: its cell's bottom half point, from 15 points in.
    EXPECT_EQ(pixelAt(100, 100 + 44 - 0.5), grey) << "the line shows over the row's colour";
    EXPECT_EQ(pixelAt(100, 100 + 22), blue);
    // x = 5 lies inside the separator's 15-point left inset, so the row's own colour shows there.
    EXPECT_EQ(pixelAt(5, 100 + 44 - 0.5), blue) << "inset from the left";
    EXPECT_EQ(pixelAt(100, 100 + 5 * 44 - 0.5), grey) << "the last row's line too";

    // The first row scrolled 50 points up: its line would lie 6 points above the table.
    table->setContentOffset({ 0, 50 });
    EXPECT_EQ(pixelAt(100, 100 - 6.5), red) << "no line across the logo";
    EXPECT_EQ(pixelAt(100, 100 + 2 * 44 - 50 - 0.5), grey) << "the second row's line moved with it";
}

TEST_F(BarDrawing, NavigationBarDrawsTitleAndTintedItems)
{
    auto [window, page, navigation] = uitest::showPageInNavigation();
    auto bar = navigation->navigationBar();
    bar->setBarTintColor(Color { 0, 0, 1, 1 });
    bar->setTranslucent(false);
    bar->setTitleColor(Color::white());
    bar->setTintColor(Color { 0, 1, 0, 1 });
    page->setTitle("Title");
    auto icon = uitest::solidImage(22, 22);
    page->navigationItem()->setLeftBarButtonItems({ BarButtonItem::makeWithImage(icon, BarButtonItem::Style::Plain, {}, "x:") });
    page->navigationItem()->setRightBarButtonItems({ BarButtonItem::makeWithSystemItem(BarButtonItem::SystemItem::Refresh, {}, "y:") });

    uitest::RecordingContext context;
    bar->drawHierarchy(context);
    ASSERT_FALSE(context.calls.empty());
    // The bar is made opaque, so its first draw call is the background fill in the tint colour.
    EXPECT_EQ(context.calls[0].color, (Color { 0, 0, 1, 1 })) << "opaque bar tint";
    const DrawCall* title = context.findText("Title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->color, Color::white());
    bool tintedImage = false;
    for (auto& call : context.calls)
        tintedImage |= call.kind == DrawCall::Kind::Image && call.tint == Color { 0, 1, 0, 1 } && call.rect.x() < 60;
    EXPECT_TRUE(tintedImage);
    EXPECT_GE(context.count(DrawCall::Kind::StrokePath), 1u) << "the refresh glyph";
}

TEST_F(ProgressDrawing, ProgressViewFillsItsFraction)
{
    auto bar = ProgressView::make();
    EXPECT_EQ(bar->bounds().height(), 2);
    bar->setFrame({ 0, 0, 200, 2 });
    bar->setProgressTintColor(Color { 1, 0, 0, 1 });
    // Values above 1 are clamped to 1.0.
    bar->setProgress(1.7f);
    EXPECT_EQ(bar->progress(), 1.0f);
    bar->setProgress(0.25f);
    uitest::RecordingContext context;
    bar->drawHierarchy(context);
    // The first fill is the track and the second the filled part: 0.25 of 200 points is 50.
    ASSERT_EQ(context.count(DrawCall::Kind::FillRect), 2u);
    EXPECT_EQ(context.calls[1].rect, Rect(0, 0, 50, 2));
    EXPECT_EQ(context.calls[1].color, (Color { 1, 0, 0, 1 }));
    // progress() reports the target at once, while displayedProgress() moves toward it. It is
    // part-way at 0.125 s and arrives by 0.325 s.
    bar->setProgress(0.75f, true);
    EXPECT_EQ(bar->progress(), 0.75f);
    loop->advance(0.125);
    EXPECT_GT(bar->displayedProgress(), 0.25);
    EXPECT_LT(bar->displayedProgress(), 0.75);
    loop->advance(0.2);
    EXPECT_DOUBLE_EQ(bar->displayedProgress(), 0.75);
}

TEST_F(ProgressDrawing, ProgressOverlayDrawsOnTopAndSpins)
{
    auto window = Window::make({ 0, 0, 375, 667 });
    window->setRootViewController(std::make_shared<ViewController>());
    window->makeKeyAndVisible();
    auto overlay = window->progressOverlayView();
    EXPECT_TRUE(overlay->isHidden());
    ProgressOverlay::showWithStatus("正在清理中...");
    EXPECT_FALSE(overlay->isHidden());
    window->addSubview(View::make({ 0, 0, 10, 10 }));
    // The subview is added after the overlay, yet the overlay stays the window's last subview, so
    // it keeps drawing above everything else.
    EXPECT_EQ(window->subviews().back(), overlay);
    // A hit test over the overlay's centre returns no view, so touches reach the views beneath it.
    EXPECT_EQ(overlay->hitTest({ 187, 333 }), nullptr) << "touches pass through";

    uitest::RecordingContext context;
    window->drawHierarchy(context);
    EXPECT_NE(context.findText("正在清理中..."), nullptr);
    EXPECT_EQ(context.count(DrawCall::Kind::StrokePath), 12u) << "twelve spokes";
    int phase = overlay->spinnerPhase();
    loop->advance(0.25);
    // A quarter second moves the spinner three of its twelve phases. The modulo covers the wrap
    // from phase 11 back to 0.
    EXPECT_EQ(overlay->spinnerPhase(), (phase + 3) % 12);

    ProgressOverlay::showSuccessWithStatus("清理成功");
    uitest::RecordingContext success;
    window->drawHierarchy(success);
    EXPECT_NE(success.findText("清理成功"), nullptr);
    // The success state replaces the twelve spokes with a single stroked check mark.
    EXPECT_EQ(success.count(DrawCall::Kind::StrokePath), 1u) << "the check mark";
    ProgressOverlay::dismiss();
    EXPECT_TRUE(overlay->isHidden());
}

// A long status (a failed download's reason, the text of a scanned code) shows over as many
// lines as it needs inside the box, none of them cut; one longer than the window has room for
// fills the room and ends its last line with an ellipsis, the box still inside the window.
TEST_F(ProgressDrawing, LongStatusWrapsInsideTheBox)
{
    auto window = Window::make({ 0, 0, 375, 667 });
    window->setRootViewController(std::make_shared<ViewController>());
    window->makeKeyAndVisible();
    auto overlay = window->progressOverlayView();
    const Font font = Font::systemFont(15);
    // The edges may touch: a rect lying exactly on the outer rect's border still counts as inside.
    auto inside = [](Rect outer, Rect inner) { return inner.minX() >= outer.minX() && inner.maxX() <= outer.maxX() && inner.minY() >= outer.minY() && inner.maxY() <= outer.maxY(); };
    std::string endless;
    // Four hundred words of several characters each, far more text than the window's height can
    // hold in the box.
    for (int i = 0; i < 400; ++i)
        endless += "word" + std::to_string(i) + " ";
    const struct {
        std::string status;
        bool whole;
    } cases[] = {
        { "已保存 a.png", true },
        { "/home/someone/Downloads: Not a directory, so the file could not be written there", true },
        { "链接无法打开未安装对应的应用链接无法打开未安装对应的应用链接无法打开未安装对应的应用", true },
        { endless, false },
    };
    // Each status replaces the previous one on the same overlay, so each pass reads the box for
    // its own status.
    for (const auto& c : cases) {
        ProgressOverlay::showErrorWithStatus(c.status);
        uitest::RecordingContext context;
        window->drawHierarchy(context);
        const Rect box = overlay->boxRect();
        EXPECT_TRUE(inside(window->bounds(), box)) << c.status;
        std::vector<const DrawCall*> lines;
        for (auto& call : context.calls) {
            if (call.kind == DrawCall::Kind::Text)
                lines.push_back(&call);
        }
        ASSERT_FALSE(lines.empty()) << c.status;
        std::string shown;
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_TRUE(inside(box, lines[i]->rect)) << c.status;
            // Every line of a whole status must fit its rect. For the overflowing status, only the
            // last line, which carries the ellipsis, is exempt.
            if (c.whole || i + 1 < lines.size()) {
                EXPECT_LE(TextMeasurer::measureText(lines[i]->text, font).width, lines[i]->rect.width()) << "not cut: " << lines[i]->text;
            }
            if (i > 0) {
                EXPECT_GE(lines[i]->rect.minY(), lines[i - 1]->rect.maxY()) << "lines do not overlap";
            }
            shown += lines[i]->text;
        }
        if (c.whole) {
            // The drawn lines concatenate back to the status byte for byte, so wrapping keeps
            // spaces at line ends and drops no characters.
            EXPECT_EQ(shown, c.status);
        } else {
            // This compares the last bytes with the ellipsis, which is three bytes in UTF-8, not
            // one.
            EXPECT_EQ(shown.substr(shown.size() - std::string("…").size()), "…");
        }
    }
    ProgressOverlay::dismiss();
}

// What the backend is asked to redraw: each view and, when only a part of it changed, that part.
class RedrawRecordingHost : public WindowHost {
public:
    // A request with no part asks for the whole view to be redrawn.
    void viewNeedsDisplay(Window&, View& view, std::optional<Rect> part) override { requests.push_back({ &view, part }); }
    std::vector<std::pair<const View*, std::optional<Rect>>> requests;
};

TEST_F(ProgressDrawing, SpinnerTurnsByRedrawingItsBoxOnly)
{
    auto host = std::make_shared<RedrawRecordingHost>();
    WindowHost::install(host);
    auto window = Window::make({ 0, 0, 375, 667 });
    window->setRootViewController(std::make_shared<ViewController>());
    window->makeKeyAndVisible();
    auto overlay = window->progressOverlayView();
    ProgressOverlay::show();
    // Requests made while showing the overlay are cleared, so only the ones made by the spinner's
    // timer are counted.
    host->requests.clear();
    loop->advance(0.25);
    // Three requests in 0.25 s match the three phases the spinner advances in the same time in the
    // test above.
    ASSERT_EQ(host->requests.size(), 3u) << "one redraw a step, three steps";
    for (auto& [view, part] : host->requests) {
        EXPECT_EQ(view, overlay.get());
        ASSERT_TRUE(part.has_value()) << "a step redraws a part of the overlay, not all of it";
        EXPECT_EQ(*part, overlay->boxRect());
        // A tenth of the window's area is 375 × 667 / 10 = 25,012.5 square points.
        EXPECT_LT(part->width() * part->height(), 375.0 * 667 / 10) << "the box, not the window";
    }
    ProgressOverlay::dismiss();
    // The recording host is removed so later tests do not send their redraws to it.
    WindowHost::install(nullptr);
}

TEST_F(TextDrawing, TextMeasurerEstimatesWithoutABackend)
{
    Size size = TextMeasurer::measureText("ab微信", Font::systemFont(10));
    // Width is counted per character, not per byte: four characters at 6 points each give 24,
    // although the two CJK characters take six bytes between them. A 10-point font measures 12
    // points high.
    EXPECT_DOUBLE_EQ(size.width, 4 * 6.0);
    EXPECT_DOUBLE_EQ(size.height, 12);
}

// A decoder that reads "WxH" text as an image, so lookups can be checked without a backend.
class TextDecoder : public ImageDecoder {
public:
    std::shared_ptr<Image> decode(const std::vector<std::uint8_t>& data, double scale) override
    {
        std::string text(data.begin(), data.end());
        int w = 0, h = 0;
        // Anything that does not start with two integers joined by "x" is not an image, and a null
        // result lets the broken-file cases fail.
        if (std::sscanf(text.c_str(), "%dx%d", &w, &h) != 2)
            return nullptr;
        // The parsed numbers are pixel dimensions at the given scale, with no pixel data. The 44 ×
        // 44 @2x file is therefore 22 × 22 points, and the 180 × 180 @3x file is 60 × 60.
        return std::make_shared<Image>(w, h, scale, std::vector<std::uint32_t>());
    }
};

TEST_F(ImageDrawing, ImageNamedLooksUpTheBundle)
{
    testsupport::ScratchFolder scratch("ui-bundle");
    const std::filesystem::path& root = scratch.path();
    std::filesystem::create_directories(root / "AssetsBundle.bundle");
    auto write = [&](const std::filesystem::path& name, const std::string& text) { std::ofstream(root / name) << text; };
    write("AssetsBundle.bundle/home.png", "30x30");
    write("NavBack@2x.png", "44x44");
    write("AppIcon60x60@3x.png", "180x180");
    write("plain", "10x20");
    write("broken.png", "not an image");
    auto previousBundle = base::Bundle::mainBundle().bundlePath();
    base::Bundle::setMainBundle(root);
    ImageDecoder::install(std::make_shared<TextDecoder>());

    struct Case {
        const char* name;
        bool found;
        Size size;
    };
    // A name without an extension finds the .png file, or its @2x variant. Names that climb out
    // with "..", that are absolute, or that are empty are refused. "AssetsBundle.bundle/../plain"
    // is refused even though it would resolve to an existing file.
    for (auto& c : { Case { "AssetsBundle.bundle/home", true, { 30, 30 } }, Case { "AssetsBundle.bundle/home.png", true, { 30, 30 } },
             Case { "NavBack", true, { 22, 22 } }, Case { "AppIcon60x60@3x.png", true, { 60, 60 } }, Case { "plain", true, { 10, 20 } },
             Case { "broken", false, {} }, Case { "missing", false, {} }, Case { "../etc/passwd", false, {} },
             Case { "AssetsBundle.bundle/../plain", false, {} }, Case { "/etc/hostname", false, {} }, Case { "", false, {} } }) {
        auto image = Image::imageNamed(c.name);
        EXPECT_EQ(static_cast<bool>(image), c.found) << c.name;
        if (image && c.found) {
            EXPECT_EQ(image->size(), c.size) << c.name;
        }
    }
    // Empty data decodes to no image.
    EXPECT_EQ(Image::imageWithData({}), nullptr);

    ImageDecoder::install(nullptr);
    // With no decoder installed, an existing file still yields no image.
    EXPECT_EQ(Image::imageNamed("plain"), nullptr) << "no decoder, no image";
    // The main bundle is put back so tests that run later look up their own resources.
    base::Bundle::setMainBundle(previousBundle);
}

// Icons looked up for later: the bundle is searched at once, the decoding is a background task
// of its own (nothing is decoded by the call itself), and the image comes on the main queue;
// one already decoded for that size comes at once.
TEST_F(ImageDrawing, ImageNamedForLaterDecodesInTheBackgroundAndHandsTheImageOver)
{
    testsupport::ScratchFolder scratch("ui-later");
    const std::filesystem::path& root = scratch.path();
    std::ofstream(root / "home.png") << "30x30";
    std::ofstream(root / "broken.png") << "not an image";
    auto previousBundle = base::Bundle::mainBundle().bundlePath();
    base::Bundle::setMainBundle(root);
    struct CountingDecoder : TextDecoder {
        int decodes = 0;
        std::shared_ptr<Image> decode(const std::vector<std::uint8_t>& data, double scale) override
        {
            ++decodes;
            return TextDecoder::decode(data, scale);
        }
    };
    auto decoder = std::make_shared<CountingDecoder>();
    ImageDecoder::install(decoder);

    struct Case {
        const char* name;
        bool found;
        // For this to hold, the previous case's image must still be held, which is what `alive` is
        // for.
        bool handedAtOnce; // an image of the name is alive already
        std::optional<Size> size; // of the image handed over
    };
    std::shared_ptr<Image> alive;
    for (auto& c : { Case { "home", true, false, Size { 30, 30 } }, Case { "home", true, true, Size { 30, 30 } }, Case { "broken", true, false, std::nullopt },
             Case { "missing", false, false, std::nullopt }, Case { "../home", false, false, std::nullopt } }) {
        int calls = 0;
        std::shared_ptr<Image> handed;
        // The return value reports whether the bundle has the file; it does not report whether
        // decoding succeeded. "broken" returns true, and its callback later receives a null image.
        EXPECT_EQ(Image::imageNamed(c.name, Size { 40, 40 }, [&](std::shared_ptr<Image> image) {
            ++calls;
            handed = std::move(image);
        }),
            c.found)
            << c.name;
        // Nothing is handed over during the call unless an image of the name is already alive.
        // Otherwise the callback waits for the queued work to run.
        EXPECT_EQ(calls, c.handedAtOnce ? 1 : 0) << c.name;
        loop->runPending();
        // A name that was found is handed over exactly once, even when decoding fails. A name that
        // was not found is never handed over.
        EXPECT_EQ(calls, c.found ? 1 : 0) << c.name;
        EXPECT_EQ(handed ? std::optional(handed->size()) : std::nullopt, c.size) << c.name;
        if (handed)
            alive = handed;
    }
    // Asked for twice before it is decoded, the icon is decoded once and handed to both.
    std::ofstream(root / "other.png") << "10x10";
    std::vector<std::shared_ptr<Image>> both;
    decoder->decodes = 0;
    for (int i = 0; i < 2; ++i)
        Image::imageNamed("other", Size { 40, 40 }, [&](std::shared_ptr<Image> image) { both.push_back(std::move(image)); });
    loop->runPending();
    ASSERT_EQ(both.size(), 2u);
    EXPECT_NE(both[0], nullptr);
    EXPECT_EQ(both[0], both[1]);
    // Two requests made before the queue runs share one decode and receive the same image object.
    EXPECT_EQ(decoder->decodes, 1);

    ImageDecoder::install(nullptr);
    base::Bundle::setMainBundle(previousBundle);
}

// A navigation-bar item made before its icon is decoded takes the icon's width when it comes.
TEST_F(BarDrawing, AnItemTakesItsIconsWidthWhenTheIconArrives)
{
    auto [window, page, navigation] = uitest::showPageInNavigation();
    // The first item starts with no image, so its width at the first layout cannot include the
    // icon.
    auto item = BarButtonItem::makeWithImage(nullptr, BarButtonItem::Style::Plain, {}, "x:");
    auto other = BarButtonItem::makeWithImage(uitest::solidImage(20, 20), BarButtonItem::Style::Plain, {}, "y:");
    page->navigationItem()->setLeftBarButtonItems({ item, other });
    window->layoutIfNeeded();
    const double before = other->barView()->frame().x();
    item->setImage(uitest::solidImage(60, 20));
    window->layoutIfNeeded();
    // The second item moves right by at least the 60-point width the first item gains. The 1e-9
    // allows for floating-point rounding in layout.
    EXPECT_GE(other->barView()->frame().x(), before + 60 - 1e-9);
}

} // namespace

namespace {

TEST_F(ClassLoadHooks, WrapTheSetters)
{
    std::vector<std::string> calls;
    ProgressView::SetProgressImplementation original;
    // Each exchange returns the implementation it replaces. Each lambda captures that variable by
    // reference and is not called until after the assignment, so it reaches the original, which
    // sets the progress before the hook reads it back.
    original = ProgressView::exchangeSetProgress([&](ProgressView& view, float progress) {
        original(view, progress);
        calls.push_back("hook " + std::to_string(view.progress()));
    });
    ProgressView::SetProgressAnimatedImplementation originalAnimated;
    originalAnimated = ProgressView::exchangeSetProgressAnimated([&](ProgressView& view, float progress, bool animated) {
        originalAnimated(view, progress, animated);
        calls.push_back("animated hook");
    });
    auto bar = ProgressView::make();
    bar->setProgress(0.5f);
    bar->setProgress(1.0f, true);
    // The animated setter runs only the animated hook; the plain hook records nothing for it.
    // std::to_string prints the float with six decimals.
    EXPECT_EQ(calls, (std::vector<std::string> { "hook 0.500000", "animated hook" }));
    EXPECT_EQ(bar->progress(), 1.0f);
    ProgressView::exchangeSetProgress(original);
    ProgressView::exchangeSetProgressAnimated(originalAnimated);

    NavigationController::ViewWillAppearImplementation appear;
    NavigationController* recorded = nullptr;
    appear = NavigationController::exchangeViewWillAppear([&](NavigationController& controller, bool animated) {
        appear(controller, animated);
        recorded = &controller;
    });
    auto navigation = NavigationController::make(std::make_shared<ViewController>());
    // Beginning appearance reaches viewWillAppear through the exchanged implementation, which
    // records the controller it was called on.
    navigation->beginAppearance(false);
    EXPECT_EQ(recorded, navigation.get());
    NavigationController::exchangeViewWillAppear(appear);
}

TEST_F(ImageDrawing, ImageViewPlacesItsImageByContentMode)
{
    // A view made with an image takes the image's size as its frame.
    auto view = ImageView::make(uitest::solidImage(100, 50));
    EXPECT_EQ(view->frame(), Rect(0, 0, 100, 50));
    view->setFrame({ 0, 0, 200, 200 });
    struct Case {
        ImageView::ContentMode mode;
        Rect expected;
    };
    // The 100 × 50 image in a 200 × 200 view: aspect fit scales by min(2, 4) = 2 to 200 × 100,
    // centred at y = 50. Aspect fill scales by 4 to 400 × 200, centred at x = -100. Center keeps
    // 100 × 50 at (50, 75).
    for (auto& c : { Case { ImageView::ContentMode::ScaleToFill, { 0, 0, 200, 200 } }, Case { ImageView::ContentMode::ScaleAspectFit, { 0, 50, 200, 100 } },
             Case { ImageView::ContentMode::ScaleAspectFill, { -100, 0, 400, 200 } }, Case { ImageView::ContentMode::Center, { 50, 75, 100, 50 } } }) {
        view->setContentMode(c.mode);
        EXPECT_EQ(view->imageRect(), c.expected) << static_cast<int>(c.mode);
    }
}

} // namespace

#include "common/CapturedLog.h"
#include "ui/TextView.h"

namespace {

TEST_F(TextDrawing, TextViewWrapsAtItsWidthAndLineFeeds)
{
    // Without a backend each character is 0.6 of the font size: 10 pt text, 6 pt a character.
    struct Case {
        const char* text;
        double width;
        std::vector<std::string> lines;
    };
    // With 6 points a character, 30 points hold five characters and 36 hold six. "ab cd " breaks
    // at a space and keeps it. An empty line between two line feeds is kept. CJK text, 24 points
    // wide, breaks after any four characters.
    for (auto& c : { Case { "abcdefghij", 30, { "abcde", "fghij" } }, Case { "ab cd efgh", 36, { "ab cd ", "efgh" } },
             Case { "one\n\ntwo", 100, { "one", "", "two" } }, Case { "推送消息内容", 24, { "推送消息", "内容" } } }) {
        EXPECT_EQ(wrapText(c.text, Font::systemFont(10), c.width), c.lines) << c.text;
    }
    auto view = TextView::make({ 0, 0, 40, 30 });
    view->setTextContainerInset({ 0, 5, 0, 5 });
    view->setFont(Font::systemFont(10));
    view->setText("abcdefghij");
    // The insets take 5 points from each side, leaving 30 points, or five characters a line. With
    // no top or bottom inset, two 12-point lines make 24.
    EXPECT_EQ(view->contentSize().height, 24);
    uitest::RecordingContext context;
    view->drawHierarchy(context);
    EXPECT_EQ(context.texts(), (std::vector<std::string> { "abcde", "fghij" }));
}

// A page's title of any size: the bar draws at most the cap of it.
TEST_F(UiTest, NavigationBarDrawsAtMostTheCapOfItsTitle)
{
    auto [window, page, navigation] = uitest::showPageInNavigation();
    // The sizes are a short title, exactly the cap, one byte over it, and 4 MiB.
    for (size_t size : { size_t { 5 }, maximumLaidOutTextBytes, maximumLaidOutTextBytes + 1, size_t { 4u << 20 } }) {
        SCOPED_TRACE(size);
        const std::string title(size, 't');
        page->setTitle(title);
        // The title is all ASCII, so a cut at the cap falls on a character boundary; the ellipsis
        // is added only past the cap.
        const std::string shown = size <= maximumLaidOutTextBytes ? title : title.substr(0, maximumLaidOutTextBytes) + "…";
        EXPECT_EQ(navigation->navigationBar()->title(), shown);
        uitest::RecordingContext context;
        navigation->navigationBar()->drawHierarchy(context);
        EXPECT_NE(context.findText(shown), nullptr);
    }
}

// A megabyte of text (a push message, say) is laid out only up to the cap, once per width,
// however often the view is drawn; the full length goes to the log.
TEST_F(UiTest, TextViewLaysOutALongTextOnlyUpToTheCapAndOnce)
{
    testsupport::CapturedLog log;
    std::string text;
    // Appending stops at the first whole repetition that reaches 1 MiB, so the text is slightly
    // over a mebibyte.
    while (text.size() < (1u << 20))
        text += "推送消息 push message ";
    auto view = TextView::make({ 0, 0, 320, 480 });
    view->setText(text);
    const auto& lines = view->lines();
    std::string laidOut;
    for (const auto& line : lines)
        laidOut += line;
    // The laid-out bytes may pass the cap only by the three UTF-8 bytes of the ellipsis.
    EXPECT_LE(laidOut.size(), maximumLaidOutTextBytes + 3);
    EXPECT_TRUE(laidOut.ends_with("…"));
    // A second call returns the same vector, not a new layout.
    EXPECT_EQ(&view->lines(), &lines);
    EXPECT_EQ(view->lines().size(), lines.size());
    uitest::RecordingContext context;
    view->drawHierarchy(context);
    view->drawHierarchy(context);
    // The view is drawn twice, but the full length is logged once, so the layout ran once.
    EXPECT_EQ(log.countMentioning("a text of " + std::to_string(text.size()) + " bytes"), 1u);
    // The default inset adds 8 points above and 8 below the lines.
    EXPECT_EQ(view->contentSize().height, 8 + 8 + view->lineHeight() * static_cast<double>(lines.size()));
}

} // namespace
