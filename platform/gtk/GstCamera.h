#pragma once

// The camera on GStreamer. Cameras are the "Video/Source" devices a GstDeviceMonitor lists; any
// of them counts as the back camera. The app may use the camera when its device opens (a refusal
// by the operating system is "denied"). A session is a pipeline from the device to an app sink:
// frames go to the preview on the main queue, and to the QR detector (inside the rect of
// interest) on a worker, one frame at a time.
//
// For tests the source is replaceable: SITESHELL_CAMERA=none means no camera, and
// SITESHELL_CAMERA=image:PATH makes a still picture, looped as video, the one camera.
#include "services/Camera.h"

#include <string>

namespace gtkbackend {

class GstCamera final : public services::Camera {
public:
    bool isCameraSourceAvailable() override;
    bool isCameraDeviceAvailable(services::CameraPosition) override;
    services::CameraAuthorizationStatus authorizationStatus() override;
    std::shared_ptr<services::CaptureSession> makeSession() override;

    struct DeviceInfo {
        std::string name;
        std::string path; // /dev/videoN when the device has one
        bool offers1080p { false };
    };

private:
    // Starts GStreamer on the camera's first use, once; false when it cannot start, and the
    // camera then answers as no camera does. A first start with a fresh user cache scans every
    // plugin, which would hold the launch for up to a tenth of a second.
    static bool start();
    // The devices now, or the test picture.
    std::vector<DeviceInfo> devices();
};

} // namespace gtkbackend
