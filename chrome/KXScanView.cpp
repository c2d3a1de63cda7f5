/*
 * Scans QR codes through the camera: lazily made overlays (a clipping window over the scan
 * rectangle holding the moving line, a half-black mask with the rectangle left clear, optional
 * corner and border strokes) lie over a preview added once the camera is ready. Starting checks
 * the camera and permission, then on first use builds the overlays and opens a capture session on
 * a background queue, finishing set-up on the main queue; later starts and stops only run or halt
 * the session and the sweep. Decoded text goes to the delegate; a camera failure tears the
 * scanning parts down and warns.
 */
#include "chrome/KXScanView.h"

#include "base/Log.h"
#include "ui/AlertController.h"
#include "ui/CaptureVideoPreviewView.h"
#include "ui/GraphicsContext.h"
#include "ui/ImagePickerController.h"
#include "ui/ViewController.h"

#include <algorithm>
#include <cmath>

namespace {

const ui::Color orange { 1, 0.5, 0, 1 };

// A shape layer: one path, stroked and filled.
class ShapeView final : public ui::View {
public:
    ShapeView(ui::Rect frame, ui::Path path, ui::Color stroke, double lineWidth)
        : View(frame)
        , m_path(std::move(path))
        , m_stroke(stroke)
        , m_lineWidth(lineWidth)
    {
        setUserInteractionEnabled(false);
    }
    const char* className() const override { return "CAShapeLayer"; }
    const ui::Path& path() const { return m_path; }
    ui::Color strokeColor() const { return m_stroke; }
    double lineWidth() const { return m_lineWidth; }
    void draw(ui::GraphicsContext& context) const override { context.strokePath(m_path, m_stroke, m_lineWidth); }

private:
    ui::Path m_path;
    ui::Color m_stroke;
    double m_lineWidth;
};

// Black at half alpha over the bounds, masked by the bounds followed by the scan rectangle
// traced the other way round, so the rectangle stays clear.
class MaskView final : public ui::View {
public:
    MaskView(ui::Rect frame, ui::Rect clear)
        : View(frame)
        , m_clear(clear)
    {
        setUserInteractionEnabled(false);
    }
    void draw(ui::GraphicsContext& context) const override
    {
        ui::Path path = ui::Path::rect(bounds());
        path.moveTo(m_clear.origin);
        path.lineTo({ m_clear.minX(), m_clear.maxY() });
        path.lineTo({ m_clear.maxX(), m_clear.maxY() });
        path.lineTo({ m_clear.maxX(), m_clear.minY() });
        path.close();
        context.fillPath(path, ui::Color::gray(0, 0.5));
    }

private:
    ui::Rect m_clear;
};

// The scan line: a vertical gradient of the line colour, alpha 0 at the top, 0.4 at 96 % and
// the full colour from 97 % down: a faint trail with a sharp bright lower edge.
class GradientLineView final : public ui::View {
public:
    GradientLineView(ui::Rect frame, ui::Color color)
        : View(frame)
        , m_color(color)
    {
        setUserInteractionEnabled(false);
    }
    static double alphaAt(double location)
    {
        // The pieces join: 0.4 just below 0.96, rising linearly to 1 at 0.97; location 0.965 gives
        // 0.7, and 0.48 gives 0.2.
        if (location >= 0.97)
            return 1;
        if (location >= 0.96)
            return 0.4 + (location - 0.96) / 0.01 * 0.6;
        return 0.4 * location / 0.96;
    }
    void draw(ui::GraphicsContext& context) const override
    {
        const double height = bounds().height();
        // One band a point high, the last possibly thinner, each tinted by the alpha at its
        // middle: a 3-point line takes alpha at 1/6, 1/2 and 5/6.
        for (double y = 0; y < height; y += 1) {
            const double row = std::min(1.0, height - y);
            ui::Color color = m_color;
            color.alpha *= alphaAt((y + row / 2) / height);
            context.fillRect({ { 0, y }, { bounds().width(), row } }, color);
        }
    }

private:
    ui::Color m_color;
};

// The platform's ease-in-ease-out timing: a cubic Bézier through (0.42, 0) and (0.58, 1).
double easeInEaseOut(double t)
{
    auto bezier = [](double u, double p1, double p2) { return 3 * u * (1 - u) * (1 - u) * p1 + 3 * u * u * (1 - u) * p2 + u * u * u; };
    // Bisects for the parameter u whose x on the curve equals t, 30 halvings leaving u within
    // about a billionth, then returns the curve's y at u; t of 0 and 1 give 0 and 1, and 0.5 gives
    // 0.5 by symmetry.
    double low = 0, high = 1, u = t;
    for (int i = 0; i < 30; ++i) {
        u = (low + high) / 2;
        if (bezier(u, 0.42, 0.58) < t)
            low = u;
        else
            high = u;
    }
    return bezier(u, 0, 1);
}

constexpr double sweepFrameInterval = 1.0 / 30;

} // namespace

KXScanView::KXScanView(ui::Rect frame)
    : View(frame)
{
    setBackgroundColor(ui::Color::black());
}

ui::Color KXScanView::scanLineColor()
{
    // An unset colour becomes the default at first read and stays stored from then on.
    if (!m_scanLineColor)
        m_scanLineColor = orange;
    return *m_scanLineColor;
}

ui::Color KXScanView::cornerLineColor()
{
    if (!m_cornerLineColor)
        m_cornerLineColor = orange;
    return *m_cornerLineColor;
}

ui::Color KXScanView::borderLineColor()
{
    if (!m_borderLineColor)
        m_borderLineColor = ui::Color::white();
    return *m_borderLineColor;
}

ui::Rect KXScanView::scanRect()
{
    // A scan rectangle with no width or height becomes a centred square three quarters of the
    // frame's width: a 320 x 480 frame gives 240 x 240 at (40, 120).
    if (m_scanRect.size.width == 0 || m_scanRect.size.height == 0) {
        const ui::Rect own = frame();
        const double side = own.width() * 3 / 4;
        m_scanRect = { { (own.width() - side) / 2, (own.height() - side) / 2 }, { side, side } };
    }
    return m_scanRect;
}

std::shared_ptr<ui::View> KXScanView::middleView()
{
    if (!m_middleView) {
        // Placed on the scan rectangle and clipping, so the line moving from above its top to its
        // bottom shows only inside it.
        m_middleView = ui::View::make(scanRect());
        m_middleView->setClipsToBounds(true);
        m_middleView->setUserInteractionEnabled(false);
    }
    return m_middleView;
}

std::shared_ptr<ui::View> KXScanView::scanLine()
{
    if (!m_scanLine) {
        // Starts at the top of the middle view, hidden until a sweep runs; its colour is fixed
        // when it is first made.
        m_scanLine = std::make_shared<GradientLineView>(ui::Rect { {}, { scanRect().width(), scanLineHeight } }, scanLineColor());
        m_scanLine->setHidden(true);
    }
    return m_scanLine;
}

std::shared_ptr<ui::View> KXScanView::maskView()
{
    if (!m_maskView)
        m_maskView = std::make_shared<MaskView>(bounds(), scanRect());
    return m_maskView;
}

bool KXScanView::isCameraAvailable()
{
    return ui::ImagePickerController::isSourceTypeAvailable(ui::ImagePickerController::SourceType::Camera);
}

bool KXScanView::isRearCameraAvailable()
{
    return services::Camera::current().isCameraDeviceAvailable(services::CameraPosition::Back);
}

bool KXScanView::isFrontCameraAvailable()
{
    return services::Camera::current().isCameraDeviceAvailable(services::CameraPosition::Front);
}

bool KXScanView::isCameraAuthStatusCorrect()
{
    auto status = services::Camera::current().authorizationStatus();
    // Not yet decided counts as correct alongside authorised; any other status fails the check.
    return status == services::CameraAuthorizationStatus::NotDetermined || status == services::CameraAuthorizationStatus::Authorized;
}

void KXScanView::showWarn(const std::string& message)
{
    auto alert = ui::AlertController::make(std::nullopt, message, ui::AlertController::Style::Alert);
    alert->addAction(ui::AlertAction::make("好", ui::AlertAction::Style::Cancel));
    // The alert needs a view controller to present it: a delegate that is not one, or is gone,
    // only logs the message.
    if (auto* presenter = dynamic_cast<ui::ViewController*>(m_delegate.lock().get()))
        presenter->presentViewController(alert, true);
    else
        base::log("scan view: no page to show \"" + message + "\"");
}

bool KXScanView::statusCheck()
{
    // Checked in order, the first failure warning and returning false: no camera source, neither
    // rear nor front camera usable, then permission.
    if (!isCameraAvailable()) {
        showWarn("设备无相机——设备无相机功能，无法进行扫描");
        return false;
    }
    if (!isRearCameraAvailable() && !isFrontCameraAvailable()) {
        showWarn("设备相机错误——无法启用相机，请检查");
        return false;
    }
    if (isCameraAuthStatusCorrect())
        return true;
    showWarn("未打开相机权限 ——请在“设置-隐私-相机”选项中，允许青禾访问你的相机");
    return false;
}

void KXScanView::startScanning()
{
    if (!statusCheck())
        return;
    // A start while the camera is still being set up starts nothing more.
    if (m_settingUp)
        return;
    // The first start that passes the checks builds the overlays and opens the camera
    // asynchronously; the scan line shows once the session runs.
    if (!m_session) {
        setupViews();
        configCameraAndStart();
        return;
    }
    // A running session is left alone, so repeated starts do not restart the sweep.
    if (m_session->isRunning())
        return;
    m_session->startRunning();
    showScanLine(m_showScanLine);
}

void KXScanView::stopScanning()
{
    if (!m_session || !m_session->isRunning())
        return;
    m_session->stopRunning();
    showScanLine(false);
}

void KXScanView::setupViews()
{
    addSubview(middleView());
    // Order sets the stacking: the clipped line window first, the mask over it, then the corner
    // and border strokes on top; the preview later goes beneath all of them at index 0.
    middleView()->addSubview(scanLine());
    addSubview(maskView());
    if (m_showCornerLine)
        addCornerLines();
    if (m_showBorderLine)
        addScanBorderLine();
}

void KXScanView::addCornerLines()
{
    const ui::Rect r = scanRect();
    const double x = r.minX(), y = r.minY(), w = r.width(), h = r.height();
    // Each corner mark has two arms a twelfth of the rectangle's width, inset by half the line
    // width so the 1.5-point stroke lies inside the rectangle: 240 wide gives 20-point arms.
    const double length = w / 12;
    const double lineWidth = 1.5;
    const double d = lineWidth / 2;
    ui::Path path;
    auto mark = [&](ui::Point a, ui::Point corner, ui::Point b) {
        path.moveTo(a);
        path.lineTo(corner);
        path.lineTo(b);
    };
    mark({ x + d, y + d + length }, { x + d, y + d }, { x + d + length, y + d });
    mark({ x + d, y + h - d - length }, { x + d, y + h - d }, { x + d + length, y + h - d });
    mark({ x + w - d - length, y + d }, { x + w - d, y + d }, { x + w - d, y + d + length });
    mark({ x + w - d - length, y + h - d }, { x + w - d, y + h - d }, { x + w - d, y + h - d - length });
    m_cornerLayer = std::make_shared<ShapeView>(bounds(), std::move(path), cornerLineColor(), lineWidth);
    addSubview(m_cornerLayer);
}

void KXScanView::addScanBorderLine()
{
    const ui::Rect r = scanRect();
    // Inset half a point and a point smaller, so the 0.5-point outline keeps within the scan
    // rectangle.
    ui::Path path = ui::Path::rect({ { r.minX() + 0.5, r.minY() + 0.5 }, { r.width() - 1, r.height() - 1 } });
    m_borderLayer = std::make_shared<ShapeView>(bounds(), std::move(path), borderLineColor(), 0.5);
    addSubview(m_borderLayer);
}

void KXScanView::configCameraAndStart()
{
    // Set until the main-queue step runs, so starts in between do nothing; the strong self keeps
    // the view alive through both queues.
    m_settingUp = true;
    auto self = sharedFromThis<KXScanView>();
    base::GlobalQueue::async([self] {
        auto session = services::Camera::current().makeSession();
        std::string error = "the camera gives no capture session";
        // Opening happens off the main queue; the outcome and the error text are captured by value
        // and carried back to the main queue.
        const bool opened = session && session->openDefaultDevice(error);
        if (!opened)
            base::log(error);
        if (opened) {
            // Prefers 1920 x 1080 capture and falls back to the high preset; QR decoding is
            // requested only if the session offers it, otherwise the session still runs and the
            // lack is only logged.
            session->setPreset(session->supportsPreset(services::CapturePreset::HD1920x1080) ? services::CapturePreset::HD1920x1080 : services::CapturePreset::High);
            auto types = session->availableMetadataObjectTypes();
            if (std::find(types.begin(), types.end(), services::MetadataObjectTypeQRCode) != types.end())
                session->setMetadataObjectTypes({ services::MetadataObjectTypeQRCode });
            else
                base::log("The camera unsupport for QRCode.");
        }
        base::MainQueue::async([self, session, opened, error] {
            self->m_settingUp = false;
            if (!opened) {
                self->cameraDidFail(error);
                return;
            }
            // The handlers hold the view weakly, so a session outliving the view calls nothing on
            // it.
            self->m_session = session;
            std::weak_ptr<KXScanView> weakView = self;
            session->setMetadataHandler([weakView](const std::vector<services::MetadataObject>& objects) {
                if (auto view = weakView.lock())
                    view->didOutputMetadataObjects(objects);
            });
            session->setErrorHandler([weakView](const std::string& reason) {
                if (auto view = weakView.lock())
                    view->cameraDidFail(reason);
            });
            self->m_previewLayer = ui::CaptureVideoPreviewView::make(session, self->bounds());
            // Inserted at index 0 to lie under every overlay already added.
            self->insertSubview(self->m_previewLayer, 0);
            session->startRunning();
            // Set after starting, converted from the view's scan rectangle into the preview's
            // output coordinates.
            session->setRectOfInterest(self->m_previewLayer->metadataOutputRectOfInterestForRect(self->scanRect()));
            self->showScanLine(self->m_showScanLine);
        });
    });
}

void KXScanView::cameraDidFail(const std::string& reason)
{
    base::log("scan view: the camera cannot be used: " + reason);
    // Nothing is scanned: no frame, no sweep over a black picture. A later start tries afresh.
    if (m_session)
        m_session->stopRunning();
    // The middle view and mask are removed but kept, so setupViews adds them again on the next
    // start; the preview and strokes are dropped and rebuilt.
    m_session = nullptr;
    removeScanLineAnimation();
    const std::shared_ptr<ui::View> parts[] { m_previewLayer, m_cornerLayer, m_borderLayer, m_middleView, m_maskView };
    for (auto& part : parts) {
        if (part)
            part->removeFromSuperview();
    }
    m_previewLayer = nullptr;
    m_cornerLayer = nullptr;
    m_borderLayer = nullptr;
    showWarn("设备相机错误——无法启用相机，请检查");
}

void KXScanView::showScanLine(bool show)
{
    if (show)
        addScanLineAnimation();
    else
        removeScanLineAnimation();
}

void KXScanView::addScanLineAnimation()
{
    scanLine()->setHidden(false);
    Sweep sweep;
    // Timed from now and ticking every 1/30 s, from one line height above the top to one line
    // height above the bottom, so the line's lower edge runs down the scan rectangle.
    sweep.start = base::RunLoop::main().now();
    sweep.from = -scanLineHeight;
    sweep.to = scanRect().height() - scanLineHeight;
    std::weak_ptr<KXScanView> weakView = sharedFromThis<KXScanView>();
    sweep.timer = base::Timer::scheduled(sweepFrameInterval, true, [weakView](base::Timer&) {
        if (auto view = weakView.lock())
            view->sweepTick();
    });
    // Assigning replaces any earlier sweep; the direct tick places the line at once instead of a
    // frame later.
    m_sweep = std::move(sweep);
    sweepTick();
}

void KXScanView::sweepTick()
{
    if (!m_sweep)
        return;
    const double elapsed = base::RunLoop::main().now() - m_sweep->start;
    double progress = 1;
    // Each pass lasts sweepDuration; after sweepRepeatCount passes progress holds at 1 and the
    // line rests at the bottom. With a 2 s pass, 3 s in is halfway through the second.
    if (elapsed < sweepDuration * sweepRepeatCount)
        progress = std::fmod(elapsed, sweepDuration) / sweepDuration;
    const double y = m_sweep->from + (m_sweep->to - m_sweep->from) * easeInEaseOut(progress);
    ui::AffineTransform transform;
    // Only the vertical translation changes; the line keeps its horizontal place in the middle
    // view.
    transform.ty = y;
    scanLine()->setTransform(transform);
}

void KXScanView::removeScanLineAnimation()
{
    m_sweep.reset();
    // Back to the top and hidden; any tick still coming returns at once since the sweep is gone.
    scanLine()->setTransform(ui::AffineTransform {});
    scanLine()->setHidden(true);
}

void KXScanView::didOutputMetadataObjects(const std::vector<services::MetadataObject>& objects)
{
    // A code that carries bytes rather than text has nothing to hand on.
    auto first = std::find_if(objects.begin(), objects.end(), [](const services::MetadataObject& object) { return object.stringValue.has_value(); });
    if (first == objects.end())
        return;
    // Only the first text-bearing object of each batch goes to the delegate, and only while the
    // delegate still lives.
    if (auto delegate = m_delegate.lock())
        delegate->pickUpMessage(*this, *first->stringValue);
}
