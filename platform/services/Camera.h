#pragma once

// The camera: whether the machine has one, whether the app may use it, and capture sessions
// that deliver the live picture (for a preview) and the text of QR codes seen inside a rect of
// interest. The backend installs the real camera (GStreamer on the desktop); without one there
// is a stand-in whose answers tests set, and whose session shows frames and codes they hand it.
#include "ui/CaptureFrameSource.h"
#include "ui/Geometry.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class Image;
}

namespace services {

enum class CameraAuthorizationStatus { NotDetermined = 0,
    Restricted = 1,
    Denied = 2,
    Authorized = 3 };
enum class CameraPosition { Back,
    Front };
enum class CapturePreset { HD1920x1080,
    High };

// A machine-readable code a session found: its type ("org.iso.QRCode") and text (absent for a
// code that carries bytes).
struct MetadataObject {
    std::string type;
    std::optional<std::string> stringValue;
};

constexpr const char* MetadataObjectTypeQRCode = "org.iso.QRCode";

// Where codes are read, in a preview's terms (ui/CaptureFrameSource.h).
using RectOfInterest = ui::RectOfInterest;

// The frame pixels a rect of interest covers, for a frame of that size: the inverse of the
// aspect-fill mapping, clipped to the frame. Empty when it covers none.
struct FramePixels {
    int x { 0 }, y { 0 }, width { 0 }, height { 0 };
    bool operator==(const FramePixels&) const = default;
};
FramePixels framePixelsOfInterest(const RectOfInterest&, int frameWidth, int frameHeight);

// A session is the frame source a preview shows (setFrameHandler, on the main queue).
class CaptureSession : public ui::CaptureFrameSource {
public:
    using MetadataHandler = std::function<void(const std::vector<MetadataObject>&)>;

    virtual ~CaptureSession() = default;

    // Opens the default video device; false with a description when it cannot be opened.
    virtual bool openDefaultDevice(std::string& error) = 0;
    virtual bool supportsPreset(CapturePreset) = 0;
    virtual void setPreset(CapturePreset) = 0;
    // The code types the session can look for; restricting to an empty list reads none.
    virtual std::vector<std::string> availableMetadataObjectTypes() = 0;
    virtual void setMetadataObjectTypes(std::vector<std::string>) = 0;
    virtual void setRectOfInterest(std::optional<RectOfInterest>) = 0;

    using ErrorHandler = std::function<void(const std::string& reason)>;

    // Runs on the main queue.
    virtual void setMetadataHandler(MetadataHandler) = 0;
    // Runs on the main queue when the session cannot run: its capture does not start, or stops
    // with an error. The session is stopped then.
    virtual void setErrorHandler(ErrorHandler) { }

    virtual void startRunning() = 0;
    virtual void stopRunning() = 0;
    virtual bool isRunning() const = 0;
};

class Camera {
public:
    virtual ~Camera() = default;

    // A camera can be a picture source at all.
    virtual bool isCameraSourceAvailable() = 0;
    // Any camera counts as the back one; none is a front one here.
    virtual bool isCameraDeviceAvailable(CameraPosition) = 0;
    virtual CameraAuthorizationStatus authorizationStatus() = 0;
    virtual std::shared_ptr<CaptureSession> makeSession() = 0;

    static Camera& current();
    // Null puts the stand-in back.
    static void install(std::shared_ptr<Camera>);
};

} // namespace services
