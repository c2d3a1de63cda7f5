// The image options and the side menus over the real engine, driven with xdotool: a press held
// on a page image holding a QR code shows the two-button sheet; its buttons open the code's
// address and save the image into the album folder; a swipe from the left edge over the page
// opens the left panel, whose row loads its address.
#include "support/PageOnDesktop.h"

#include "chrome/PQMLateralSpreadsMenu.h"
#include "chrome/PQMMenuView.h"
#include "gtk/GtkWindowHost.h"
#include "services/PhotoAlbum.h"
#include "common/ScratchFolder.h"
#include "support/Files.h"
#include "support/LocalHttpServer.h"
#include "support/Screenshot.h"
#include "support/Xdotool.h"
#include "ui/ActionSheet.h"
#include "ui/AlertPanel.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <unistd.h>

using namespace testsupport;
using testsupport::HttpResponse;
using testsupport::LocalHttpServer;

namespace {

// The PNG of a QR code of `text`, dark modules 6 pixels wide, with a quiet zone; `side` gets its
// width and height.
std::string qrPng(const std::string& text, int& sideOut)
{
    // Margin 0 and size 0 leave the writer's matrix unscaled, one cell per module; the quiet zone
    // and the 6-pixel scaling are added by hand below.
    ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::QRCode);
    writer.setMargin(0);
    auto matrix = writer.encode(text, 0, 0);
    // For a 25-module code: (25 + 2 * 4) * 6 = 198 pixels a side.
    const int module = 6, quiet = 4, side = (matrix.width() + 2 * quiet) * module;
    std::vector<std::uint32_t> pixels(static_cast<size_t>(side * side), 0xffffffffu);
    // Pixel (x, y) maps to module (x / 6 - 4, y / 6 - 4); border pixels map outside the matrix and
    // keep the background value, and only set cells get the dark value.
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if (int mx = x / module - quiet, my = y / module - quiet; mx >= 0 && my >= 0 && mx < matrix.width() && my < matrix.height() && matrix.get(mx, my))
                pixels[static_cast<size_t>(y * side + x)] = 0xff000000u;
    sideOut = side;
    // The PNG comes from the app's own PhotoAlbum encoder, and these bytes are both served and
    // compared with the saved file.
    auto png = services::PhotoAlbum::pngData(ui::Image(side, side, 1, std::move(pixels)));
    return std::string(png.begin(), png.end());
}

class LongPressMenu : public PageOnDesktop {
protected:
    void SetUp() override
    {
        PageOnDesktop::SetUp();
        // A skip in the base SetUp only ends that call, so this one must stop before creating the
        // album folder or loading a page.
        if (IsSkipped())
            return;
        m_albumFolder.emplace("siteshell-album-it");
        album = m_albumFolder->path();
        // Saves land in the scratch folder; TearDown clears the override before that folder is
        // removed.
        services::PhotoAlbum::shared().setFolderOverride(album);
        // The code holds this server's own /from-code address, so opening it is seen in the
        // server's request log.
        code = qrPng(server.url("/from-code"), codeSide);
        server.setResponse("/start.html", HttpResponse("<!doctype html><html><head><title>start</title><style>body { margin: 0 }"
                                                       " img { display: block; margin: 20px; width: 222px; height: 222px }</style></head>"
                                                       "<body><p>text</p><img src=\"/code.png\"><p>more text</p></body></html>"));
        server.setResponse("/code.png", HttpResponse(code, 200, "image/png"));
        server.setResponse("/from-code", HttpResponse("<!doctype html><title>from code</title><p>opened from the code"));
        server.setResponse("/row", HttpResponse("<!doctype html><title>row</title><p>row"));
        // One side bar row whose action is /row; its background colour is what the screenshot
        // check expects inside the open panel.
        configure({ { "url", server.url("/start.html") }, { "supportLongPressSavePicture", true }, { "supportQRCode", true },
            { "sideBar", { { { "text", "Row" }, { "icon", "home" }, { "action", server.url("/row") } } } },
            { "sideBarBackgroundColor", "#20A040" }, { "sideBarTextAndIconColor", "#FFFFFF" } });
        makePage();
        m_page->kxWebView()->loadRequest(wk::URLRequest::withURL(server.url("/start.html")));
        // Waits for the title and full progress, then a short settle before any pointer position
        // is computed from the page.
        ASSERT_TRUE(runUntil([&] { return m_page->kxWebView()->title() == "start" && m_page->kxWebView()->estimatedProgress() >= 1; }));
        runFor(0.3);
    }

    void TearDown() override
    {
        // Undone before the folder is reset, so the shared album never points at a removed folder.
        services::PhotoAlbum::shared().setFolderOverride({});
        m_albumFolder.reset();
        PageOnDesktop::TearDown();
    }

    static std::string at(ui::Point p) { return testsupport::pointerAt(p); }
    // Page coordinates go through the web view into window coordinates, then into an xdotool
    // pointer step.
    std::string atPage(double x, double y) const { return at(m_page->kxWebView()->convertToWindow({ x, y })); }

    // The 0.5 second run lets the window handle the injected events before the caller looks at the
    // result.
    void drive(const std::string& steps)
    {
        ASSERT_TRUE(testsupport::driveOwnWindow(steps));
        runFor(0.5);
    }

    // Returns the first visible ActionSheet among the window's direct subviews, or null when none
    // is shown.
    std::shared_ptr<ui::ActionSheet> sheet() const
    {
        for (auto& view : m_window->subviews())
            if (auto found = std::dynamic_pointer_cast<ui::ActionSheet>(view); found && found->isVisible())
                return found;
        return nullptr;
    }

    // Where a user clicks the sheet's button of that index, in the window.
    ui::Point sheetButton(ui::ActionSheet& shown, size_t index) const
    {
        // The buttons live in the sheet's AlertPanelView child; at(index) throws when the panel
        // has fewer buttons.
        for (auto& view : shown.subviews()) {
            if (auto panel = std::dynamic_pointer_cast<ui::AlertPanelView>(view)) {
                const ui::Rect frame = panel->buttonViews().at(index)->frameInWindow();
                return { frame.midX(), frame.midY() };
            }
        }
        ADD_FAILURE() << "no panel in the sheet";
        return {};
    }

    // x 130 lies within the image's 20 to 242 span (20-pixel margin, 222 wide), and y 160 below
    // the first paragraph; the 0.8 second hold makes it a long press.
    void holdOnTheCode() { drive(atPage(130, 160) + "mousedown 1 sleep 0.8 mouseup 1"); }

    LocalHttpServer server;
    std::optional<testsupport::ScratchFolder> m_albumFolder;
    std::filesystem::path album;
    std::string code;
    int codeSide { 0 };
};

TEST_F(LongPressMenu, HeldPressOffersTheCodeAndTheSave)
{
    holdOnTheCode();
    auto shown = sheet();
    ASSERT_TRUE(shown) << "a held press on the image shows the options";
    EXPECT_EQ(shown->title(), "保存图片或识别二维码");
    EXPECT_EQ(shown->otherTitles(), (std::vector<std::string> { "保存图片到相册", "识别图片中的二维码" }));

    // Save: the image is fetched again and a new file in the album holds it.
    drive(at(sheetButton(*shown, 0)) + "click 1");
    // Saving ends with a progress overlay reading the success text; fetching and writing are given
    // up to 15 seconds.
    ASSERT_TRUE(runUntil([&] { return ui::ProgressOverlay::isVisible() && ui::ProgressOverlay::status() == "保存成功"; }, 15));
    std::vector<std::filesystem::path> files;
    for (auto& entry : std::filesystem::directory_iterator(album))
        files.push_back(entry.path());
    // The album folder is new for this test, so exactly one file means exactly one save.
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(testsupport::readFile(files[0]), code) << "the fetched PNG is stored as it came";
    testsupport::Screenshot stored(files[0].string());
    ASSERT_TRUE(stored.valid()) << "the album file decodes";
    EXPECT_EQ(stored.width(), codeSide);
    EXPECT_EQ(server.requestsFor("/code.png").size(), 3u) << "the page's own load, then once for the lookup and once for the save";

    // Open the code: the page loads the code's address.
    holdOnTheCode();
    shown = sheet();
    ASSERT_TRUE(shown);
    drive(at(sheetButton(*shown, 1)) + "click 1");
    ASSERT_TRUE(runUntil([&] { return m_page->kxWebView()->title() == "from code"; }));
    EXPECT_EQ(server.requestsFor("/from-code").size(), 1u);
}

TEST_F(LongPressMenu, SwipeFromTheLeftEdgeOpensTheMenuAndARowLoads)
{
    auto panel = m_page->sideSlipView();
    ASSERT_TRUE(panel);
    // Starts 3 pixels from the left edge and moves right in steps to x 200, 30 ms apart, so the
    // press is a drag from the edge and never a click.
    std::string steps = atPage(3, 400) + "mousedown 1 ";
    for (double x : { 10.0, 30.0, 70.0, 130.0, 200.0 })
        steps += "sleep 0.03 " + atPage(x, 402);
    drive(steps + "mouseup 1");
    ASSERT_TRUE(runUntil([&] { return panel->isOpen(); }, 5)) << "the swipe over the page opened the left panel";
    EXPECT_EQ(m_page->kxWebView()->URL(), server.url("/start.html")) << "the swipe is no click in the page";

    auto* host = dynamic_cast<gtkbackend::GtkWindowHost*>(ui::WindowHost::current());
    ASSERT_TRUE(host);
    ASSERT_TRUE(runUntil([&] { return host->isSettled(); }, 5));
    // The screenshot goes beside the album folder, named with the process id to keep runs apart.
    const std::string shot = (album.parent_path() / ("siteshell-menu-" + std::to_string(::getpid()) + ".png")).string();
    ASSERT_TRUE(host->writeScreenshot(shot));
    testsupport::Screenshot screen(shot);
    ASSERT_TRUE(screen.valid());
    // The panel covers x 200 but not x 300, so only the first point has the configured side bar
    // colour.
    EXPECT_EQ(screen.at(200, 600), (testsupport::Rgb { 0x20, 0xA0, 0x40 })) << "the menu's colour inside the panel";
    EXPECT_NE(screen.at(300, 600), (testsupport::Rgb { 0x20, 0xA0, 0x40 })) << "the page beside it";
    std::filesystem::remove(shot);

    auto menu = std::dynamic_pointer_cast<PQMMenuView>(panel->contentView());
    ASSERT_TRUE(menu);
    auto table = menu->myTableView();
    const ui::Rect row = table->rectForRowAtIndexPath({ 0, 0 });
    // The row rectangle is in the table's content coordinates; subtracting the content offset
    // gives its visible position before converting to the window.
    const ui::Point rowInWindow = table->convertToWindow({ row.midX(), row.midY() - table->contentOffset().y });
    drive(at(rowInWindow) + "click 1");
    ASSERT_TRUE(runUntil([&] { return m_page->kxWebView()->title() == "row"; }));
    EXPECT_EQ(server.requestsFor("/row").size(), 1u);
    ASSERT_TRUE(runUntil([&] { return !panel->isOpen(); }, 5)) << "the row closed the panel";
}

} // namespace
