/*
 * Maps a rect of interest from preview coordinates back to the frame pixels it covers, and holds
 * the process-wide camera. `current()` returns whatever `slot()` holds, which starts as
 * `NoCamera`. `install` swaps it, and a null argument puts `NoCamera` back, so `current()` always
 * has an object to dereference.
 */
#include "services/Camera.h"

#include <algorithm>
#include <cmath>

namespace services {

FramePixels framePixelsOfInterest(const RectOfInterest& interest, int frameWidth, int frameHeight)
{
    const ui::Size preview = interest.previewSize;
    // A zero or negative size on either side returns an empty `FramePixels` before any division
    // happens.
    if (frameWidth <= 0 || frameHeight <= 0 || preview.width <= 0 || preview.height <= 0)
        return {};
    // Aspect fill: the frame is scaled to cover the preview and centred.
    const double scale = std::max(preview.width / frameWidth, preview.height / frameHeight);
    const double offsetX = (preview.width - frameWidth * scale) / 2;
    const double offsetY = (preview.height - frameHeight * scale) / 2;
    const ui::Rect& r = interest.rect;
    // Each edge is clamped to the frame, so any part of the rect that falls in the cropped-away
    // margin of the aspect fill is dropped.
    double x0 = std::clamp((r.minX() - offsetX) / scale, 0.0, double(frameWidth));
    double y0 = std::clamp((r.minY() - offsetY) / scale, 0.0, double(frameHeight));
    double x1 = std::clamp((r.maxX() - offsetX) / scale, 0.0, double(frameWidth));
    double y1 = std::clamp((r.maxY() - offsetY) / scale, 0.0, double(frameHeight));
    // Starts round down and ends round up, so partly covered pixels count. For example, x0 = 10.4
    // and x1 = 20.2 give x = 10 and width = 21 − 10 = 11.
    FramePixels pixels { int(std::floor(x0)), int(std::floor(y0)), 0, 0 };
    pixels.width = int(std::ceil(x1)) - pixels.x;
    pixels.height = int(std::ceil(y1)) - pixels.y;
    // A rect lying wholly outside the frame clamps both of its edges to the same bound, giving a
    // zero width or height here.
    if (pixels.width <= 0 || pixels.height <= 0)
        return {};
    return pixels;
}

namespace {

    // No camera: every test answers no, and a session opens nothing.
    class NoCamera final : public Camera {
    public:
        bool isCameraSourceAvailable() override { return false; }
        bool isCameraDeviceAvailable(CameraPosition) override { return false; }
        CameraAuthorizationStatus authorizationStatus() override { return CameraAuthorizationStatus::NotDetermined; }
        std::shared_ptr<CaptureSession> makeSession() override { return nullptr; }
    };

    std::shared_ptr<Camera>& slot()
    {
        // Built on first use.
        static std::shared_ptr<Camera> camera = std::make_shared<NoCamera>();
        return camera;
    }

} // namespace

Camera& Camera::current() { return *slot(); }
void Camera::install(std::shared_ptr<Camera> camera) { slot() = camera ? std::move(camera) : std::make_shared<NoCamera>(); }

} // namespace services
