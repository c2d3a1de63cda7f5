// The QR scan page and its camera view on the test backend: the warnings and results as alerts,
// what "复制" and "打开" do per kind of text, the scan rectangle and its mapping into camera
// frames, the sweep, and the camera's life cycle.
#include "../BackendFixture.h"
#include "../support/QRImages.h"
#include "common/CaseName.h"
#include "common/LoadableAddresses.h"
#include "common/ScratchFolder.h"

#include "chrome/KXScanView.h"
#include "chrome/KXScanViewController.h"
#include "services/Camera.h"
#include "testing/RecordingPasteboard.h"
#include "ui/AlertController.h"
#include "ui/CaptureVideoPreviewView.h"
#include "ui/Image.h"
#include "ui/ImagePickerController.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"

#include <filesystem>
#include <fstream>

namespace {

using services::CameraAuthorizationStatus;

// A session whose codes the test hands in.
class FakeSession final : public services::CaptureSession {
public:
    // Opening succeeds unless `opens` is cleared; only then is the error text filled in.
    bool openDefaultDevice(std::string& error) override
    {
        if (!opens)
            error = "the device does not open";
        return opens;
    }
    // `High` is always reported as supported. Any other preset is supported only while
    // `offers1080p` is set. The geometry test expects the view to pick `HD1920x1080` when it is
    // offered.
    bool supportsPreset(services::CapturePreset preset) override { return preset == services::CapturePreset::High || offers1080p; }
    void setPreset(services::CapturePreset value) override { preset = value; }
    // The QR type is listed only while `offersQR` holds. With it cleared the list is empty, and
    // the camera test expects `types` to stay empty while the camera still runs.
    std::vector<std::string> availableMetadataObjectTypes() override { return offersQR ? std::vector<std::string> { services::MetadataObjectTypeQRCode } : std::vector<std::string> {}; }
    void setMetadataObjectTypes(std::vector<std::string> value) override { types = std::move(value); }
    void setRectOfInterest(std::optional<services::RectOfInterest> value) override { interest = value; }
    // Frames are dropped, so the view receives codes only through `see`.
    void setFrameHandler(FrameHandler) override { }
    void setMetadataHandler(MetadataHandler value) override { handler = std::move(value); }
    void setErrorHandler(ErrorHandler value) override { errorHandler = std::move(value); }
    // `starts` grows on every start. Tests use it to tell a restart (two starts) from a second
    // start that should be ignored (one start).
    void startRunning() override
    {
        running = true;
        ++starts;
    }
    void stopRunning() override { running = false; }
    bool isRunning() const override { return running; }

    // Hands the objects straight to the handler the view registered, on the calling thread, with
    // no loop turn in between.
    void see(std::vector<services::MetadataObject> objects) { handler(objects); }
    // The capture stops with an error, as a device that goes away does.
    void fail()
    {
        // `running` is cleared before the handler is called, so the handler already finds the
        // session stopped.
        running = false;
        // A failure before any error handler is set only stops the session.
        if (errorHandler)
            errorHandler("the device went away");
    }

    bool offers1080p { true };
    bool offersQR { true };
    services::CapturePreset preset { services::CapturePreset::High };
    std::vector<std::string> types;
    std::optional<services::RectOfInterest> interest;
    MetadataHandler handler;
    ErrorHandler errorHandler;
    bool opens { true };
    bool running { false };
    int starts { 0 };
};

class FakeCamera final : public services::Camera {
public:
    bool isCameraSourceAvailable() override { return source; }
    // Only the back camera counts as present, and only while `device` is set.
    bool isCameraDeviceAvailable(services::CameraPosition position) override { return position == services::CameraPosition::Back && device; }
    CameraAuthorizationStatus authorizationStatus() override { return status; }
    // Every call returns the same shared session and counts the call. Tests can therefore inspect
    // the session after the view builds it, and `sessionsMade` reveals a duplicate set-up.
    std::shared_ptr<services::CaptureSession> makeSession() override
    {
        ++sessionsMade;
        return session;
    }

    bool source { true };
    bool device { true };
    CameraAuthorizationStatus status { CameraAuthorizationStatus::Authorized };
    // Cases change this one session's flags before the page exists, so those flags govern the
    // page's first set-up.
    std::shared_ptr<FakeSession> session = std::make_shared<FakeSession>();
    int sessionsMade { 0 };
};

// Answers each choice with the file it is given (none: cancelled).
class FakeChooser final : public ui::ImageChooser {
public:
    // Records the folder the picker opened in, then answers on the main queue. The result arrives
    // only after a loop turn, which is why `chooseFromAlbum` advances the loop.
    void chooseImage(const std::filesystem::path& start, std::function<void(std::optional<std::filesystem::path>)> done) override
    {
        startFolder = start;
        // The answer is captured when the choice starts, so later changes to `answer` do not
        // affect a choice already running.
        base::MainQueue::async([done, answer = answer] { done(answer); });
    }
    std::optional<std::filesystem::path> answer;
    std::filesystem::path startFolder;
};

// Files holding "qr:TEXT" decode as a QR code of TEXT, anything else as a plain picture.
class CodeDecoder final : public ui::ImageDecoder {
public:
    // The scale argument is ignored. An empty file also falls through to the plain 80×80 picture,
    // which is the "AlbumFileNoPicture" case.
    std::shared_ptr<ui::Image> decode(const std::vector<std::uint8_t>& data, double) override
    {
        std::string text(data.begin(), data.end());
        // `rfind` from position 0 checks only for a prefix, so "qr:abc" decodes as the code "abc".
        if (text.rfind("qr:", 0) == 0)
            return qrtest::image(qrtest::encode(text.substr(3)));
        return qrtest::plainImage(80, 80);
    }
};

class ScanFixture : public unittest::BackendTest {
protected:
    // Every fake is installed before any page or view exists, so the first camera set-up already
    // sees them. The window is 375×667, the phone size the geometry numbers below rely on.
    void SetUp() override
    {
        BackendTest::SetUp();
        m_camera = std::make_shared<FakeCamera>();
        services::Camera::install(m_camera);
        m_chooser = std::make_shared<FakeChooser>();
        ui::ImageChooser::install(m_chooser);
        ui::ImageDecoder::install(std::make_shared<CodeDecoder>());
        m_pasteboard = testbackend::RecordingPasteboard::install();
        // Album access starts out authorized. "AlbumRefused" switches it to `Denied`, and
        // `TearDown` sets it back so later tests are unaffected.
        ui::PhotoLibrary::setAuthorizationStatus(ui::PhotoLibraryAuthorizationStatus::Authorized);
        m_scratch.emplace("scanpage");
        m_folder = m_scratch->path();
        m_window = ui::Window::make({ {}, { 375, 667 } });
    }

    void TearDown() override
    {
        // The page, navigation and window are released first, while the fakes are still installed.
        // The scratch folder goes last, just before the base teardown.
        m_page.reset();
        m_navigation.reset();
        m_window.reset();
        services::Camera::install(nullptr);
        ui::ImageChooser::install(nullptr);
        ui::ImageDecoder::install(nullptr);
        ui::Pasteboard::install(nullptr);
        ui::PhotoLibrary::setAuthorizationStatus(ui::PhotoLibraryAuthorizationStatus::Authorized);
        m_scratch.reset();
        BackendTest::TearDown();
    }

    // The page pushed over a root page, its view loaded, the background set-up done.
    void showPage()
    {
        // The page is pushed over a plain root page without animation. `view()` forces the page to
        // load, and the one-second advance lets its background camera set-up finish, so each test
        // starts with the camera running.
        m_navigation = ui::NavigationController::make(std::make_shared<ui::ViewController>());
        m_window->setRootViewController(m_navigation);
        m_window->makeKeyAndVisible();
        m_page = std::make_shared<KXScanViewController>();
        m_navigation->pushViewController(m_page, false);
        m_page->view();
        m_loop->advance(1);
    }

    std::filesystem::path pictureFile(const std::string& content)
    {
        // The counter gives each picture its own file name. The content is written as given, so an
        // empty string produces a zero-byte file.
        auto path = m_folder / ("picture-" + std::to_string(++m_files) + ".png");
        std::ofstream(path) << content;
        return path;
    }

    void chooseFromAlbum(std::optional<std::string> content)
    {
        // `nullopt` stands for a cancelled choice, and no file is written for it.
        m_chooser->answer = content ? std::optional(pictureFile(*content)) : std::nullopt;
        m_page->openLibary();
        m_loop->advance(1);
    }

    // Null when nothing is presented, or when what is presented is not an alert.
    std::shared_ptr<ui::AlertController> alert() const { return std::dynamic_pointer_cast<ui::AlertController>(m_page->presentedViewController()); }

    static std::vector<std::string> titles(const ui::AlertController& alert)
    {
        std::vector<std::string> out;
        for (auto& action : alert.actions())
            out.push_back(action->title());
        return out;
    }

    std::shared_ptr<FakeCamera> m_camera;
    std::shared_ptr<FakeChooser> m_chooser;
    std::shared_ptr<testbackend::RecordingPasteboard> m_pasteboard;
    std::shared_ptr<ui::Window> m_window;
    std::shared_ptr<ui::NavigationController> m_navigation;
    std::shared_ptr<KXScanViewController> m_page;
    std::optional<testsupport::ScratchFolder> m_scratch;
    std::filesystem::path m_folder;
    int m_files { 0 };
};

struct AlertCase {
    // `camera` adjusts the fake before the page is shown; `act` is optional and runs afterwards.
    // `cameraRunning` is the session state expected once everything settles.
    const char* name;
    std::function<void(FakeCamera&)> camera;
    std::function<void(ScanFixture&)> act;
    std::optional<std::string> message; // none: no alert
    std::vector<std::string> actions;
    bool cameraRunning;
};

class ScanPageAlerts : public ScanFixture, public testing::WithParamInterface<AlertCase> {
public:
    // `run`, the using-declaration and `camera()` let the table's lambdas reach the protected
    // helpers through a `static_cast` of the fixture.
    void run(const std::function<void(ScanFixture&)>& act) { act(*this); }
    using ScanFixture::chooseFromAlbum;
    std::shared_ptr<FakeCamera> camera() const { return m_camera; }
};

// Used by rows that keep the default camera: present, authorized, opening.
void nothing(FakeCamera&) { }

// These are the exact alert messages, matched in full.
const char* noCamera = "设备无相机——设备无相机功能，无法进行扫描";
const char* cameraError = "设备相机错误——无法启用相机，请检查";
const char* noPermission = "未打开相机权限 ——请在“设置-隐私-相机”选项中，允许青禾访问你的相机";

// Camera results stop the camera; album results and cancellations leave it running. From two
// camera codes only the first is shown. A code with no text shows nothing and scanning continues.
// NotDetermined shows no alert and leaves the camera running.
const AlertCase alertCases[] = {
    { "NoCamera", [](FakeCamera& c) { c.source = false; c.device = false; }, {}, noCamera, { "好" }, false },
    { "NoCameraDevice", [](FakeCamera& c) { c.device = false; }, {}, cameraError, { "好" }, false },
    { "PermissionDenied", [](FakeCamera& c) { c.status = CameraAuthorizationStatus::Denied; }, {}, noPermission, { "好" }, false },
    { "PermissionRestricted", [](FakeCamera& c) { c.status = CameraAuthorizationStatus::Restricted; }, {}, noPermission, { "好" }, false },
    { "PermissionNotDetermined", [](FakeCamera& c) { c.status = CameraAuthorizationStatus::NotDetermined; }, {}, std::nullopt, {}, true },
    { "DeviceDoesNotOpen", [](FakeCamera& c) { c.session->opens = false; }, {}, cameraError, { "好" }, false },
    { "CaptureFails", nothing, [](ScanFixture& f) { static_cast<ScanPageAlerts&>(f).camera()->session->fail(); }, cameraError, { "好" }, false },
    { "CodeFromCamera", nothing,
        [](ScanFixture& f) { static_cast<ScanPageAlerts&>(f).camera()->session->see({ { services::MetadataObjectTypeQRCode, "https://example.test/a" }, { services::MetadataObjectTypeQRCode, "second" } }); },
        "https://example.test/a", { "复制", "打开" }, false },
    { "BinaryCodeFromCameraSkipped", nothing,
        [](ScanFixture& f) { static_cast<ScanPageAlerts&>(f).camera()->session->see({ { services::MetadataObjectTypeQRCode, std::nullopt } }); },
        std::nullopt, {}, true },
    { "AlbumPictureWithCode", nothing, [](ScanFixture& f) { static_cast<ScanPageAlerts&>(f).chooseFromAlbum("qr:album text"); },
        "album text", { "复制" }, true },
    { "AlbumPictureWithoutCode", nothing, [](ScanFixture& f) { static_cast<ScanPageAlerts&>(f).chooseFromAlbum("plain"); },
        "未识别到二维码", { "好" }, true },
    { "AlbumFileNoPicture", nothing, [](ScanFixture& f) { static_cast<ScanPageAlerts&>(f).chooseFromAlbum(""); }, "未识别到二维码", { "好" }, true },
    { "AlbumCancelled", nothing, [](ScanFixture& f) { static_cast<ScanPageAlerts&>(f).chooseFromAlbum(std::nullopt); }, std::nullopt, {}, true },
    { "AlbumRefused", nothing,
        [](ScanFixture& f) {
            // Access is denied before the choice starts, so the expected outcome is the permission
            // alert rather than the code in the file.
            ui::PhotoLibrary::setAuthorizationStatus(ui::PhotoLibraryAuthorizationStatus::Denied);
            static_cast<ScanPageAlerts&>(f).chooseFromAlbum("qr:never read");
        },
        "需要相册权限", { "好" }, true },
};

} // namespace

TEST_P(ScanPageAlerts, ShowsTheRightAlert)
{
    auto& c = GetParam();
    // The fake must be changed before `showPage`, because the page reads the camera during its
    // set-up.
    c.camera(*m_camera);
    showPage();
    if (c.act)
        run(c.act);
    // An extra turn lets the queued album answer or error reach the page before the check.
    m_loop->advance(1);
    auto shown = alert();
    // On a mismatch, the message of whatever alert is showing is printed, or "no alert".
    ASSERT_EQ(shown != nullptr, c.message.has_value()) << (shown ? shown->message().value_or("") : "no alert");
    if (shown) {
        // Every alert here has a message but no title.
        EXPECT_FALSE(shown->alertTitle());
        EXPECT_EQ(shown->message(), c.message);
        EXPECT_EQ(titles(*shown), c.actions);
    }
    EXPECT_EQ(m_camera->session->running, c.cameraRunning);
    // The title may be set on the page or on its navigation item, so both are accepted.
    EXPECT_EQ(m_page->title().empty() ? m_page->navigationItem()->title() : m_page->title(), "扫一扫");
    EXPECT_EQ(m_page->navigationItem()->rightBarButtonItem()->title(), "相册");
}

INSTANTIATE_TEST_SUITE_P(Cases, ScanPageAlerts, testing::ValuesIn(alertCases), [](const auto& info) { return std::string(info.param.name); });

// "复制" and "打开" by the kind of text a code holds.
struct TextCase {
    const char* name;
    const char* text;
    bool opens;
};

class ScanResultActions : public ScanFixture, public testing::WithParamInterface<TextCase> { };

// Camera results arrive synchronously, so the alert is checked without advancing the loop.
TEST_P(ScanResultActions, CopyAlwaysOpenOnlyAddresses)
{
    auto& c = GetParam();
    showPage();
    m_camera->session->see({ { services::MetadataObjectTypeQRCode, c.text } });
    auto shown = alert();
    ASSERT_TRUE(shown);
    const std::vector<std::string> expected = c.opens ? std::vector<std::string> { "复制", "打开" } : std::vector<std::string> { "复制" };
    EXPECT_EQ(titles(*shown), expected);
    // "复制" is always the first action and uses the cancel style.
    EXPECT_EQ(shown->actions()[0]->style(), ui::AlertAction::Style::Cancel);

    if (c.opens) {
        EXPECT_EQ(shown->actions()[1]->style(), ui::AlertAction::Style::Default);
        // Opening hands the exact scanned text to the system opener and dismisses the alert,
        // without loading it in the page.
        ASSERT_TRUE(shown->performActionAtIndex(1));
        m_loop->advance(1);
        EXPECT_EQ(m_opener->openedURLs(), std::vector<std::string> { c.text }) << "to the system, not the page";
        EXPECT_FALSE(m_page->presentedViewController());
        return;
    }
    ASSERT_TRUE(shown->performActionAtIndex(0));
    // Copying puts the raw text on the pasteboard and shows a success overlay. The overlay is
    // still visible at 0.95 s and gone by 1.05 s.
    EXPECT_EQ(m_pasteboard->string(), std::optional<std::string>(c.text));
    EXPECT_TRUE(ui::ProgressOverlay::isVisible());
    EXPECT_EQ(ui::ProgressOverlay::kind(), ui::ProgressOverlay::Kind::Success);
    EXPECT_EQ(ui::ProgressOverlay::status(), "已复制");
    m_loop->advance(0.95);
    EXPECT_TRUE(ui::ProgressOverlay::isVisible());
    m_loop->advance(0.1);
    EXPECT_FALSE(ui::ProgressOverlay::isVisible());
    EXPECT_TRUE(m_opener->openedURLs().empty());
    // The camera stays stopped after a result whichever action is taken.
    EXPECT_FALSE(m_camera->session->running) << "the camera stays stopped after a code";
}

// The http, https, mailto and tel schemes offer "打开", with the scheme compared case-insensitively.
// File, script, other-app schemes, http without a host, plain words and empty text offer only
// "复制".
INSTANTIATE_TEST_SUITE_P(Texts, ScanResultActions, testing::Values(TextCase { "Https", "https://example.test/path?q=1", true }, TextCase { "Http", "http://example.test/", true }, TextCase { "Mailto", "mailto:someone@example.test", true }, TextCase { "Tel", "tel:+15550001", true }, TextCase { "UpperCaseScheme", "HTTPS://example.test/", true }, TextCase { "File", "file:///etc/passwd", false }, TextCase { "Script", "javascript:alert(1)", false }, TextCase { "OtherApp", "weixin://dl/scan", false }, TextCase { "HttpWithoutHost", "http:example", false }, TextCase { "PlainWords", "just some words", false }, TextCase { "Empty", "", false }),
    [](const auto& info) { return std::string(info.param.name); });

// A web address in a code is offered to the system only when every other reader would load it.
class ScanWebAddress : public testing::TestWithParam<testsupport::LoadableAddressCase> { };

TEST_P(ScanWebAddress, IsOfferedOnlyWhenLoadable)
{
    // `canOpenScannedText` is static, so the shared address table is checked without building a
    // page.
    EXPECT_EQ(KXScanViewController::canOpenScannedText(GetParam().address), GetParam().loadable);
}

INSTANTIATE_TEST_SUITE_P(Addresses, ScanWebAddress, testing::ValuesIn(testsupport::loadableAddressCases), testsupport::CaseName());

// The rect of interest in a frame shown aspect-filled in a preview.
struct MappingCase {
    // `rect` is in preview points. The expected `FramePixels` read as x, y, width, height in frame
    // pixels.
    const char* name;
    ui::Size preview;
    ui::Rect rect;
    int frameWidth, frameHeight;
    services::FramePixels expected;
};

class ScanRectMapping : public testing::TestWithParam<MappingCase> { };

TEST_P(ScanRectMapping, CoversTheFramePixelsShownUnderTheRect)
{
    auto& c = GetParam();
    // The rect and preview size form the same `RectOfInterest` the session receives.
    EXPECT_EQ(services::framePixelsOfInterest({ c.rect, c.preview }, c.frameWidth, c.frameHeight), c.expected);
}

// Wide case: the scale is max(100/200, 100/100) = 1 and 50 px is cut from each side, so x 25 maps
// to 75. Phone case: the scale is 667/1080 ≈ 0.6176 and about 405.4 points are cut on the left, so
// the edges fall near 732.3 and 1187.7, giving 732 and a width of 456. The partly-outside rect
// maps to x 40 because only the frame's edges limit it.
INSTANTIATE_TEST_SUITE_P(Sizes, ScanRectMapping, testing::Values(MappingCase { "SameAspectScaled", { 100, 100 }, { { 10, 20 }, { 30, 40 } }, 1000, 1000, { 100, 200, 300, 400 } }, MappingCase { "WideFrameCutAtTheSides", { 100, 100 }, { { 25, 25 }, { 50, 50 } }, 200, 100, { 75, 25, 50, 50 } }, MappingCase { "TallFrameCutAtTopAndBottom", { 100, 100 }, { { 0, 0 }, { 100, 100 } }, 100, 200, { 0, 50, 100, 100 } }, MappingCase { "PhoneOverFullHD", { 375, 667 }, { { 46.875, 192.875 }, { 281.25, 281.25 } }, 1920, 1080, { 732, 312, 456, 456 } }, MappingCase { "RectPartlyOutside", { 100, 100 }, { { -10, 0 }, { 30, 100 } }, 200, 100, { 40, 0, 30, 100 } }, MappingCase { "RectOutside", { 100, 100 }, { { 150, 0 }, { 10, 10 } }, 100, 100, { 0, 0, 0, 0 } }, MappingCase { "NoFrame", { 100, 100 }, { { 0, 0 }, { 10, 10 } }, 0, 0, { 0, 0, 0, 0 } }),
    [](const auto& info) { return std::string(info.param.name); });

class ScanViewTest : public ScanFixture { };

TEST_F(ScanViewTest, GeometryLayersAndSweep)
{
    showPage();
    auto view = m_page->scanView();
    // A centred square three quarters of the width: 0.75 × 375 = 281.25, x = (375 − 281.25)/2 =
    // 46.875 and y = (667 − 281.25)/2 = 192.875.
    const ui::Rect r = view->scanRect();
    EXPECT_EQ(r, (ui::Rect { { 46.875, 192.875 }, { 281.25, 281.25 } }));
    // Bottom to top: preview, the clipping view with the line, mask, corner marks, border.
    ASSERT_EQ(view->subviews().size(), 5u);
    EXPECT_EQ(view->subviews()[0], view->previewLayer());
    EXPECT_EQ(view->subviews()[1], view->middleView());
    EXPECT_EQ(view->subviews()[2], view->maskView());
    EXPECT_EQ(view->subviews()[3], view->cornerLayer());
    EXPECT_EQ(view->subviews()[4], view->borderLayer());
    // The clipping view covers exactly the scan rect, so the sweeping line is cut off at the
    // rect's edges.
    EXPECT_EQ(view->middleView()->frame(), r);
    EXPECT_TRUE(view->middleView()->clipsToBounds());
    EXPECT_EQ(m_camera->session->preset, services::CapturePreset::HD1920x1080);
    EXPECT_EQ(m_camera->session->types, std::vector<std::string> { services::MetadataObjectTypeQRCode });
    ASSERT_TRUE(m_camera->session->interest);
    // The session receives the rect in view points, not frame pixels.
    EXPECT_EQ(m_camera->session->interest->rect, r);

    EXPECT_FALSE(view->scanLine()->isHidden());
    // Stopping hides the line, ends its animation and stops the camera.
    view->stopScanning();
    EXPECT_TRUE(view->scanLine()->isHidden());
    EXPECT_FALSE(view->isScanLineAnimating());
    EXPECT_FALSE(m_camera->session->running);

    // A restart resumes the camera and the sweep: from -42 to 239.25 in 3 s, eased, then over again.
    view->startScanning();
    EXPECT_TRUE(m_camera->session->running);
    // Two starts: one from the page's set-up and one from this restart.
    EXPECT_EQ(m_camera->session->starts, 2);
    EXPECT_TRUE(view->isScanLineAnimating());
    const double start = m_loop->now();
    // Moves the loop to the absolute time `start + t` and reads the line's vertical offset at that
    // moment.
    auto offsetAt = [&](double t) {
        m_loop->advance(start + t - m_loop->now());
        return view->scanLine()->transform().ty;
    };
    EXPECT_NEAR(offsetAt(0), -42, 1);
    // Eased travel crosses its midpoint, 98.625, at half the 3 s duration.
    EXPECT_NEAR(offsetAt(1.501), (-42 + 239.25) / 2, 2);
    // 239.25 is the 281.25 rect height minus 42, mirroring the −42 starting offset.
    EXPECT_NEAR(offsetAt(2.99), 239.25, 2);
    // Just past 3 s the sweep has begun again near −42.
    EXPECT_NEAR(offsetAt(3.05), -42, 2);
}

// A camera that cannot open, or whose capture fails, leaves no scanning frame or sweep behind
// the warning; a later start tries the camera afresh.
class ScanViewCameraFailure : public ScanFixture, public testing::WithParamInterface<bool> { };

TEST_P(ScanViewCameraFailure, LeavesNoScanningFrame)
{
    // `true` means the device never opens; `false` means it opens, runs and then fails.
    const bool failsToOpen = GetParam();
    m_camera->session->opens = !failsToOpen;
    showPage();
    auto view = m_page->scanView();
    if (!failsToOpen) {
        // Only the failing-capture case gets as far as animating before the failure.
        ASSERT_TRUE(view->isScanLineAnimating());
        m_camera->session->fail();
    }
    // After a failure every subview is removed, the animation ends and the session is released.
    EXPECT_TRUE(view->subviews().empty()) << view->subviews().size() << " views left";
    EXPECT_FALSE(view->isScanLineAnimating());
    EXPECT_EQ(view->session(), nullptr);
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->message(), "设备相机错误——无法启用相机，请检查");

    // The warning is dismissed and the device made to open before the restart.
    m_page->dismissViewController(false);
    m_camera->session->opens = true;
    view->startScanning();
    // `runPending` runs only the work already queued, without moving the clock.
    m_loop->runPending();
    EXPECT_TRUE(m_camera->session->running);
    EXPECT_TRUE(view->isScanLineAnimating());
    // Recovery rebuilds all five layers, border included.
    EXPECT_EQ(view->subviews().size(), 5u);
}

INSTANTIATE_TEST_SUITE_P(Failures, ScanViewCameraFailure, testing::Bool(), [](const auto& info) { return std::string(info.param ? "DeviceDoesNotOpen" : "CaptureFails"); });

TEST_F(ScanViewTest, ASecondStartDuringSetUpStartsNothingMore)
{
    // A standalone view with no page around it.
    auto view = KXScanView::make({ {}, { 375, 667 } });
    view->startScanning();
    // The second start arrives before the first set-up has run.
    view->startScanning();
    m_loop->advance(1);
    EXPECT_EQ(m_camera->sessionsMade, 1);
    EXPECT_EQ(m_camera->session->starts, 1);
    // The standalone view has four layers; the page's view also has a border, making five.
    EXPECT_EQ(view->subviews().size(), 4u) << "preview, line, mask, corners: built once";
}

TEST_F(ScanViewTest, StopBeforeStartAndLaterScanRectChangeNothing)
{
    auto view = KXScanView::make({ {}, { 375, 667 } });
    // Stopping a view that never started leaves it with no session.
    view->stopScanning();
    EXPECT_FALSE(view->session());
    view->startScanning();
    m_loop->advance(1);
    const auto interest = m_camera->session->interest;
    // A scan rect set after the first set-up changes neither the session's interest nor the
    // clipping view, even across a stop and restart.
    view->setScanRect({ { 0, 0 }, { 10, 10 } });
    view->stopScanning();
    view->startScanning();
    EXPECT_EQ(m_camera->session->interest->rect, interest->rect);
    EXPECT_EQ(view->middleView()->frame(), interest->rect);
}

TEST_F(ScanViewTest, NoQRTypeOnTheCameraStillShowsThePicture)
{
    // The camera offers no QR type, yet capture starts anyway, so the picture still shows.
    m_camera->session->offersQR = false;
    auto view = KXScanView::make({ {}, { 375, 667 } });
    view->startScanning();
    m_loop->advance(1);
    EXPECT_TRUE(m_camera->session->types.empty());
    EXPECT_TRUE(m_camera->session->running);
}

TEST_F(ScanViewTest, LeavingThePageStopsTheCameraAndTheAlbumOpensInItsFolder)
{
    showPage();
    // The cancelled choice leaves scanning running and closes the picker. The picker was opened in
    // a non-empty start folder.
    chooseFromAlbum(std::nullopt);
    EXPECT_TRUE(m_camera->session->running) << "the camera keeps scanning under the picker";
    EXPECT_FALSE(m_page->presentedViewController()) << "a cancelled choice closes the picker";
    EXPECT_FALSE(m_chooser->startFolder.empty());
    // Popping the page off the stack stops the camera.
    m_navigation->popViewController(false);
    EXPECT_FALSE(m_camera->session->running);
}
