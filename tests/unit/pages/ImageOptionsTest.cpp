// The image options of a long press: which sheet shows per configuration and image, and what
// each button does (save into the album, open the code's address, cancel).
#include "PageFixture.h"
#include "../support/QRImages.h"
#include "common/CaseName.h"
#include "common/LoadableAddresses.h"

#include "ui/ActionSheet.h"

using namespace pagetest;

namespace {

// Scans only the window's direct subviews and returns the first action sheet that is visible, or
// null. A sheet that is still attached but hidden does not count, so the tests can check that a
// button press closed the sheet.
std::shared_ptr<ui::ActionSheet> visibleSheet(ui::Window& window)
{
    for (auto& view : window.subviews()) {
        if (auto sheet = std::dynamic_pointer_cast<ui::ActionSheet>(view); sheet && sheet->isVisible())
            return sheet;
    }
    return nullptr;
}

// The three inputs the cases use: a code that carries a web address and has a margin, a code whose
// modules reach the image's edge, and a picture with no code.
enum class Picture { HttpCode,
    EdgeCode,
    NoCode };

// Maps a Picture kind to its test image. The trailing null return is only reached for a value
// outside the enum.
std::shared_ptr<ui::Image> picture(Picture kind)
{
    switch (kind) {
    case Picture::HttpCode:
        return qrtest::image(qrtest::encode("http://127.0.0.1/code", 4, 4), 30);
    // No quiet zone: the code's modules reach the image's edge.
    case Picture::EdgeCode:
        return qrtest::image(qrtest::encode("https://example.test/edge", 4, 0));
    case Picture::NoCode:
        return qrtest::plainImage(120, 90);
    }
    return nullptr;
}

// One row of the sheet table. It holds the name that becomes the test's name, whether code
// recognition is on in the configuration, the picture shown, and the title and non-cancel button
// titles the sheet must carry, in order.
struct SheetCase {
    const char* name;
    bool qr;
    Picture picture;
    const char* title;
    std::vector<std::string> buttons;
};

class ImageOptionSheet : public PageTestWithParam<SheetCase> { };

// Launches with long-press saving on and recognition set per case, then shows the options for the
// picture. It compares the sheet's title, its other buttons in order, and its cancel title.
TEST_P(ImageOptionSheet, TitleAndButtons)
{
    const auto& c = GetParam();
    auto& page = launch(Json::object({ { "supportLongPressSavePicture", true }, { "supportQRCode", c.qr } }));
    page.showImageOptionsWithUrl("http://127.0.0.1/picture.png", picture(c.picture));
    auto sheet = visibleSheet(*m_window);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title(), c.title);
    EXPECT_EQ(sheet->otherTitles(), c.buttons);
    EXPECT_EQ(sheet->cancelTitle(), "取消");
}

// The expected non-cancel buttons: the save button alone, or save followed by the code button.
// That order is why later tests press index 0 to save and index 1 to open the code.
const std::vector<std::string> saveOnly { "保存图片到相册" };
const std::vector<std::string> saveAndScan { "保存图片到相册", "识别图片中的二维码" };

// The second button and the longer title appear only when recognition is on and a code is found. A
// code touching the image's edge is still found. With recognition on but no code, the sheet falls
// back to the save-only layout, the same as with recognition off.
INSTANTIATE_TEST_SUITE_P(Configurations, ImageOptionSheet, testing::Values(SheetCase { "QrOffCodeInImage", false, Picture::HttpCode, "保存图片", saveOnly }, SheetCase { "QrOnCodeInImage", true, Picture::HttpCode, "保存图片或识别二维码", saveAndScan }, SheetCase { "QrOnCodeTouchingTheEdge", true, Picture::EdgeCode, "保存图片或识别二维码", saveAndScan }, SheetCase { "QrOnNoCode", true, Picture::NoCode, "保存图片", saveOnly }),
    [](const auto& info) { return std::string(info.param.name); });

// Recognition alone adds no long press. With long-press saving off, the web view has no gesture
// recognizer even though supportQRCode is true.
TEST_F(PageTest, NoRecogniserWithoutSaving)
{
    auto& page = launch(Json::object({ { "supportQRCode", true } }));
    EXPECT_TRUE(page.kxWebView()->gestureRecognizers().empty());
}

// The boolean tells whether a code was found. The stored string is replaced only on a find, so a
// later search that finds nothing leaves the earlier text in qrCodeString.
TEST_F(PageTest, FoundCodeIsKeptUntilTheNextFind)
{
    auto& page = launch(Json::object({ { "supportLongPressSavePicture", true }, { "supportQRCode", true } }));
    EXPECT_TRUE(page.isAvailableQRcodeIn(*picture(Picture::HttpCode)));
    EXPECT_EQ(page.qrCodeString(), "http://127.0.0.1/code");
    EXPECT_FALSE(page.isAvailableQRcodeIn(*picture(Picture::NoCode)));
    EXPECT_EQ(page.qrCodeString(), "http://127.0.0.1/code");
}

// The code's text as an address: the texts of this page and every row of the one table that all
// readers of an address share.
using CodeCase = testsupport::LoadableAddressCase;

class OpenCodeButton : public PageTestWithParam<CodeCase> { };

// Presses index 1, the code button, and checks that the sheet closes. A loadable text must reach
// the engine as exactly one extra load with no overlay. Any other text loads nothing and shows as
// an Info overlay whose status is the text itself.
TEST_P(OpenCodeButton, LoadsOnlyWebAddresses)
{
    const auto& c = GetParam();
    auto& page = launch(Json::object({ { "supportLongPressSavePicture", true }, { "supportQRCode", true }, { "url", "http://127.0.0.1/home" } }));
    // The launch's own url has already been loaded, so the check compares against this count
    // rather than an absolute size.
    auto loadsBefore = engine().loadedURLs().size();
    page.showImageOptionsWithUrl("http://127.0.0.1/picture.png", qrtest::image(qrtest::encode(c.address)));
    auto sheet = visibleSheet(*m_window);
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(sheet->pressButtonAtIndex(1));
    // Drains the loop so whatever the button queued has run before the sheet and the loads are
    // checked.
    m_loop->runPending();
    EXPECT_FALSE(visibleSheet(*m_window));
    const auto& loads = engine().loadedURLs();
    if (c.loadable) {
        ASSERT_EQ(loads.size(), loadsBefore + 1);
        EXPECT_EQ(loads.back(), c.address);
        EXPECT_FALSE(ui::ProgressOverlay::isVisible());
    } else {
        EXPECT_EQ(loads.size(), loadsBefore) << "nothing but a web address is loaded";
        // The text is shown instead.
        EXPECT_EQ(ui::ProgressOverlay::kind(), ui::ProgressOverlay::Kind::Info);
        EXPECT_EQ(ui::ProgressOverlay::status(), c.address);
    }
}

// The page's own rows: a web address with a query loads, while a script address, another app's
// scheme and plain words do not.
INSTANTIATE_TEST_SUITE_P(Texts, OpenCodeButton, testing::Values(CodeCase { "HttpsWithQuery", "https://example.test/from-code?a=1", true }, CodeCase { "ScriptReadingCookies", "javascript:alert(document.cookie)", false }, CodeCase { "OtherAppScheme", "weixin://dl/scan", false }, CodeCase { "PlainText", "just some words", false }),
    [](const auto& info) { return std::string(info.param.name); });
// The same test runs again over the shared table of addresses, named by CaseName. This holds this
// reader to the rule every address reader shares.
INSTANTIATE_TEST_SUITE_P(LoadableAddresses, OpenCodeButton, testing::ValuesIn(testsupport::loadableAddressCases), testsupport::CaseName());

TEST_F(PageTest, CancelClosesTheSheetAndDoesNothingElse)
{
    auto& page = launch(Json::object({ { "supportLongPressSavePicture", true }, { "supportQRCode", true } }));
    auto loadsBefore = engine().loadedURLs().size();
    page.showImageOptionsWithUrl("http://127.0.0.1/picture.png", picture(Picture::HttpCode));
    auto sheet = visibleSheet(*m_window);
    ASSERT_TRUE(sheet);
    // cancel must report that it acted. The checks after the drain show it only removes the sheet:
    // no extra load and no overlay.
    EXPECT_TRUE(sheet->cancel());
    m_loop->runPending();
    EXPECT_FALSE(visibleSheet(*m_window));
    EXPECT_EQ(engine().loadedURLs().size(), loadsBefore);
    EXPECT_FALSE(ui::ProgressOverlay::isVisible());
}

} // namespace

#include "../support/CairoPngDecoder.h"
#include "services/PhotoAlbum.h"

namespace {

// One save case. It holds where the image's bytes come from, the overlay message expected (null
// for none), and whether a file must land in the album.
struct SaveCase {
    const char* name;
    enum Source { CodePng,
        TextBody,
        NotFetchable } source;
    const char* message; // nullptr: nothing shown
    // True requires exactly one file in the album and a Success overlay. False requires no file
    // (an absent folder counts) and an Error overlay.
    bool written;
};

class SaveButton : public PageTestWithParam<SaveCase> { };

TEST_P(SaveButton, DownloadsWritesAndReports)
{
    const auto& c = GetParam();
    // A PNG decoder is installed so fetched bytes can become an image. The text body row then ends
    // in the failure message.
    ui::ImageDecoder::install(std::make_shared<pngtest::CairoPngDecoder>());
    auto& page = launch(Json::object({ { "supportLongPressSavePicture", true } }));
    // Saving is pointed at a folder under the test's root so written files can be listed. The
    // override is cleared at the end so later tests use the default again.
    const auto album = m_root / "album";
    services::PhotoAlbum::shared().setFolderOverride(album);

    auto image = qrtest::image(qrtest::encode("https://example.test/saved"), 8);
    // These bytes serve twice: as the payload of the data address and as the exact content the
    // written file must have.
    const auto png = services::PhotoAlbum::pngData(*image);
    std::string address;
    switch (c.source) {
    case SaveCase::CodePng:
        address = pngtest::dataAddress(png);
        break;
    case SaveCase::TextBody:
        address = "data:text/plain,not%20an%20image";
        break;
    case SaveCase::NotFetchable:
        // A file address. The save reports failure and writes nothing for it.
        address = "file:///etc/passwd";
        break;
    }
    page.showImageOptionsWithUrl(address, image);
    auto sheet = visibleSheet(*m_window);
    ASSERT_TRUE(sheet);
    // Index 0 is the save button in both sheet layouts.
    ASSERT_TRUE(sheet->pressButtonAtIndex(0));
    // Several turns of the loop, so that work the save queues in steps has finished before the
    // overlay and the folder are checked.
    for (int i = 0; i < 5; ++i)
        m_loop->runPending();
    if (c.message) {
        EXPECT_TRUE(ui::ProgressOverlay::isVisible());
        EXPECT_EQ(ui::ProgressOverlay::status(), c.message);
        EXPECT_EQ(ui::ProgressOverlay::kind(), c.written ? ui::ProgressOverlay::Kind::Success : ui::ProgressOverlay::Kind::Error);
    } else {
        EXPECT_FALSE(ui::ProgressOverlay::isVisible());
    }
    std::vector<std::filesystem::path> files;
    // When nothing was written the folder may not exist, so it is listed only if present and
    // otherwise counts as empty.
    if (std::filesystem::exists(album))
        for (auto& entry : std::filesystem::directory_iterator(album))
            files.push_back(entry.path());
    ASSERT_EQ(files.size(), c.written ? 1u : 0u);
    if (c.written) {
        std::ifstream in(files[0], std::ios::binary);
        std::vector<std::uint8_t> bytes { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
        EXPECT_EQ(bytes, png) << "the fetched PNG is kept as it came";
    }
    // Clears the override so the shared album goes back to its default folder for other tests.
    services::PhotoAlbum::shared().setFolderOverride({});
}

INSTANTIATE_TEST_SUITE_P(Downloads, SaveButton, testing::Values(SaveCase { "Image", SaveCase::CodePng, "保存成功", true }, SaveCase { "BodyIsNoImage", SaveCase::TextBody, "保存失败", false }, SaveCase { "AddressNotFetched", SaveCase::NotFetchable, "保存失败", false }),
    [](const auto& info) { return std::string(info.param.name); });

// A plain file sits where the album folder should be. The write cannot succeed, and the page must
// show the failure message with an Error overlay.
TEST_F(PageTest, AlbumRefusingTheWriteReportsFailure)
{
    ui::ImageDecoder::install(std::make_shared<pngtest::CairoPngDecoder>());
    auto& page = launch(Json::object({ { "supportLongPressSavePicture", true } }));
    std::ofstream(m_root / "in-the-way") << "a file where the album folder should be";
    services::PhotoAlbum::shared().setFolderOverride(m_root / "in-the-way");
    // Calls the save directly, without any sheet, with a 3x3 picture's PNG as a data address.
    page.saveImageToDiskWithUrl(pngtest::dataAddress(services::PhotoAlbum::pngData(*qrtest::plainImage(3, 3))));
    for (int i = 0; i < 5; ++i)
        m_loop->runPending();
    EXPECT_EQ(ui::ProgressOverlay::kind(), ui::ProgressOverlay::Kind::Error);
    EXPECT_EQ(ui::ProgressOverlay::status(), "保存失败");
    services::PhotoAlbum::shared().setFolderOverride({});
}

} // namespace

#include "web/KXUIWebViewController.h"

namespace {

// With page zoom 2, a press at view point (30, 50) must ask the engine for the element at (15,
// 25). The point is divided by the zoom before it goes into the lookup script.
TEST_F(PageTest, LongPressPointIsInTheZoomedPagesPixels)
{
    auto& page = launch(Json::object({ { "supportLongPressSavePicture", true } }));
    engine().setPageZoom(2);
    auto recognizer = page.kxWebView()->gestureRecognizers().at(0);
    recognizer->touchBegan(page.kxWebView()->convertToWindow({ 30, 50 }));
    // Moves the manual clock far enough for the press to count as long, so the lookup script is
    // evaluated.
    m_loop->advance(0.6);
    EXPECT_EQ(engine().evaluatedScripts(), (std::vector<std::string> { "document.elementFromPoint(15.000000, 25.000000).src" }));
    recognizer->touchEnded({ 0, 0 });
}

// The legacy page asks synchronously, then reads the image through the bounded fetch; bytes
// that make no image still get the options that need none.
struct LegacyCase {
    const char* name;
    bool image; // the source is a PNG (else a text body)
    // Whether a sheet must appear. Both rows expect one; the text body gets only the save title.
    bool sheet;
    const char* title;
};

class LegacyLongPress : public PageTestWithParam<LegacyCase> { };

// Builds the legacy controller by hand in its own 375x667 window instead of through launch. It
// scripts the answer for the pressed point and checks the sheet that a long press brings.
TEST_P(LegacyLongPress, AsksAndOffersTheSheetForAnImage)
{
    ui::ImageDecoder::install(std::make_shared<pngtest::CairoPngDecoder>());
    // The shared configuration is set before the controller is made.
    KXConfig::setSharedInstance(KXConfig::fromObject(Json::object({ { "supportLongPressSavePicture", true }, { "supportQRCode", true } })));
    auto page = std::make_shared<KXUIWebViewController>();
    auto navigation = ui::NavigationController::make(page);
    auto window = ui::Window::make({ 0, 0, 375, 667 });
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    // Loads the view, drains the loop, then lays out the window so the web view has its place
    // before the point is converted.
    page->view();
    m_loop->runPending();
    window->layoutIfNeeded();
    auto* scripted = testbackend::ScriptedWebEngine::forView(*page->kxWebView());
    ASSERT_TRUE(scripted);
    // The lookup text must match the evaluated script exactly, with the coordinates printed with
    // six decimals as std::to_string gives, or the scripted answer is not used.
    const std::string script = "document.elementFromPoint(40.000000, 60.000000).src";
    const std::string source = GetParam().image
        ? pngtest::dataAddress(services::PhotoAlbum::pngData(*qrtest::image(qrtest::encode("https://example.test/legacy"))))
        : std::string("data:text/plain,words");
    scripted->setScriptResult(script, Json(source));
    auto recognizer = page->kxWebView()->gestureRecognizers().at(0);
    recognizer->touchBegan(page->kxWebView()->convertToWindow({ 40, 60 }));
    m_loop->advance(0.6);
    auto sheet = visibleSheet(*window);
    EXPECT_EQ(sheet != nullptr, GetParam().sheet);
    if (sheet) {
        EXPECT_EQ(sheet->title(), GetParam().title);
    }
    recognizer->touchEnded({ 0, 0 });
    // Cancelling leaves no sheet behind.
    if (sheet)
        sheet->cancel();
}

INSTANTIATE_TEST_SUITE_P(Sources, LegacyLongPress, testing::Values(LegacyCase { "Image", true, true, "保存图片或识别二维码" }, LegacyCase { "NoImage", false, true, "保存图片" }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

#include "testing/ScriptedHttpTransport.h"

namespace {

// A long press on the web page: the image under the finger is read and decoded while the main
// loop goes on turning, and the options come once it is there; an image that cannot be read
// gets the options that need no image, an address that is never read gets none.
struct PressCase {
    const char* name;
    const char* address;
    // No reply means the address is not scripted on the transport at all.
    std::optional<testbackend::HttpReply> reply;
    double ready; // seconds on the clock from the press to the sheet
    const char* title; // nullptr: no sheet
};

class LongPressOnAnImage : public PageTestWithParam<PressCase> { };

// Holds a press on the point of the page until the recogniser begins; the element there has
// `source` as its source.
void pressImage(KXWkWebViewController& page, testbackend::ManualRunLoop& loop, ui::Point point, const std::string& source)
{
    // The script text is built with std::to_string, matching the six-decimal form the page
    // evaluates for the same point.
    auto* engine = testbackend::ScriptedWebEngine::forView(*page.kxWebView());
    engine->setScriptResult("document.elementFromPoint(" + std::to_string(point.x) + ", " + std::to_string(point.y) + ").src", Json(source));
    auto recognizer = page.kxWebView()->gestureRecognizers().at(0);
    recognizer->touchBegan(page.kxWebView()->convertToWindow(point));
    // Half a second held before the finger lifts.
    loop.advance(0.5);
    recognizer->touchEnded(page.kxWebView()->convertToWindow(point));
    // Ready for the next press, as the window leaves it after a touch sequence.
    recognizer->reset();
}

// Copies the bytes into a string, the form the scripted HTTP reply takes as its body.
std::string text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The PNG of a code, built once at file scope and shared by the press cases and the second-press
// test.
const std::string codePng = text(services::PhotoAlbum::pngData(*qrtest::image(qrtest::encode("https://example.test/pressed"), 4)));

TEST_P(LongPressOnAnImage, TheOptionsComeWhenTheImageIsReadyAndTheLoopKeepsTurning)
{
    const auto& c = GetParam();
    ui::ImageDecoder::install(std::make_shared<pngtest::CairoPngDecoder>());
    auto& page = launch(Json::object({ { "supportLongPressSavePicture", true }, { "supportQRCode", true } }));
    // Installed after launch. Only addresses scripted on it get replies.
    auto http = testbackend::ScriptedHttpTransport::install();
    if (c.reply)
        http->script(c.address, *c.reply);
    int turns = 0;
    // A timer repeating every 0.25 s counts its firings while the image is on its way. The count
    // shows the main loop keeps running timers during the fetch.
    auto heartbeat = base::Timer::scheduled(0.25, true, [&](base::Timer&) { ++turns; });

    pressImage(page, *m_loop, { 30, 40 }, c.address);
    if (c.ready > 0) {
        // The image is on its way: no sheet yet, and everything else on the main loop runs.
        const int before = turns;
        // Worked numbers: for ready 3, advancing 2.99 s must fire the timer int(2.99 / 0.25) = 11
        // times. For the 10-second silence row it must fire int(9.99 / 0.25) = 39 times, with no
        // sheet in either case.
        m_loop->advance(c.ready - 0.01);
        EXPECT_FALSE(visibleSheet(*m_window));
        EXPECT_EQ(turns - before, int((c.ready - 0.01) / 0.25));
    }
    // The last 0.01 s reaches the ready time. runPending then delivers whatever the reply queued.
    m_loop->advance(0.01);
    m_loop->runPending();
    auto sheet = visibleSheet(*m_window);
    ASSERT_EQ(sheet != nullptr, c.title != nullptr);
    if (sheet) {
        EXPECT_EQ(sheet->title(), c.title);
        // Every sheet shown here starts with the save button, whatever its title.
        EXPECT_EQ(sheet->otherTitles().front(), "保存图片到相册");
        sheet->cancel();
    }
    heartbeat->invalidate();
}

// A PNG with a code after 3 s gives the full title. A 404 after 1 s, and bytes that do not decode,
// give the save-only title. Silence until 10 s also ends in the save-only title. A file address is
// never fetched and gets no sheet.
INSTANTIATE_TEST_SUITE_P(Answers, LongPressOnAnImage,
    testing::Values(
        PressCase { "SlowImageWithACode", "https://images.test/code.png", testbackend::HttpReply::text(codePng, "image/png").after(3), 3, "保存图片或识别二维码" },
        PressCase { "NotFound", "https://images.test/gone.png", testbackend::HttpReply::text("gone", "text/html", 404).after(1), 1, "保存图片" },
        PressCase { "BytesThatMakeNoImage", "https://images.test/words.png", testbackend::HttpReply::text("words", "image/png"), 0, "保存图片" },
        PressCase { "NoAnswerUntilTheTimeOut", "https://images.test/silent.png", testbackend::HttpReply::silence(), 10, "保存图片" },
        PressCase { "FileAddressIsNeverRead", "file:///etc/hostname", std::nullopt, 0, nullptr }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PageTest, ASecondPressCancelsTheFirst)
{
    ui::ImageDecoder::install(std::make_shared<pngtest::CairoPngDecoder>());
    auto& page = launch(Json::object({ { "supportLongPressSavePicture", true }, { "supportQRCode", true } }));
    auto http = testbackend::ScriptedHttpTransport::install();
    // The code image replies after 5 s and the plain image after 1 s, so the second press's answer
    // comes first.
    http->script("https://images.test/slow.png", testbackend::HttpReply::text(codePng, "image/png").after(5));
    http->script("https://images.test/plain.png", testbackend::HttpReply::text(text(services::PhotoAlbum::pngData(*qrtest::plainImage(40, 30))), "image/png").after(1));

    pressImage(page, *m_loop, { 10, 10 }, "https://images.test/slow.png");
    // Half a second into the first fetch, a second press at another point starts a new one.
    m_loop->advance(0.5);
    pressImage(page, *m_loop, { 50, 60 }, "https://images.test/plain.png");
    // The first image's transfer is told to stop.
    auto requests = http->requests();
    ASSERT_EQ(requests.size(), 2u);
    ASSERT_TRUE(requests[0].cancelled);
    // Each request carries a flag that must exist. Reading it with load() shows the first transfer
    // was told to stop and the second was not.
    EXPECT_TRUE(requests[0].cancelled->load());
    EXPECT_FALSE(requests[1].cancelled->load());

    // One second after the second press the plain image arrives, so the sheet has the save-only
    // title.
    m_loop->advance(1);
    auto sheet = visibleSheet(*m_window);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title(), "保存图片");
    sheet->cancel();
    // The first press's answer, had it come, shows nothing.
    m_loop->advance(5);
    EXPECT_FALSE(visibleSheet(*m_window));
}

} // namespace
