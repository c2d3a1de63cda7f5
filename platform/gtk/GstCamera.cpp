/*
 * Implements the camera services on GStreamer. The helper functions read SITESHELL_CAMERA and load
 * a still picture; GstCamera::devices lists the Video/Source devices (or a single test-picture
 * entry), and makeSession hands that list to a GstCaptureSession. A session must be opened with
 * openDefaultDevice before startRunning, which builds the chain source → videoconvert → videoscale
 * → capsfilter → appsink on first use and then switches it between PLAYING and NULL. Samples
 * arrive on a streaming thread in takeSample, and deliver posts each one to the main queue for the
 * preview and to the global queue for QR detection. A mutex guards the QR settings shared with
 * that thread, and two atomics keep at most one preview post and one detection in flight.
 */
#include "gtk/GstCamera.h"

#include "base/Log.h"
#include "base/RunLoop.h"
#include "gtk/GObjectHandles.h"
#include "services/QRCodeDetector.h"
#include "ui/Image.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace gtkbackend {

namespace {

    // Prefix of SITESHELL_CAMERA values that name a still picture; the rest of the value is the
    // path.
    constexpr const char* testPicturePrefix = "image:";
    // Rate of the looped picture: it sets the appsrc caps framerate, each buffer's duration and
    // the pause between pushes.
    constexpr int testPictureFramesPerSecond = 10;

    // What SITESHELL_CAMERA asks for: real devices (unset), none, or a still picture.
    struct CameraChoice {
        // Set only for the exact value "none".
        bool none { false };
        // The path after the prefix; empty when the real cameras are wanted.
        std::string picture;
    };

    // Read afresh on each call, so devices() and makeSession() follow the variable as it is at
    // that moment. An unset or empty value gives the default. "image:/tmp/q.png" gives the picture
    // "/tmp/q.png", while a bare "image:" leaves the picture empty, which callers treat as the
    // real cameras. Any other text is logged and falls back to the real cameras.
    CameraChoice cameraChoice()
    {
        CameraChoice choice;
        const char* value = std::getenv("SITESHELL_CAMERA");
        if (!value || !*value)
            return choice;
        std::string text = value;
        if (text == "none")
            choice.none = true;
        else if (text.rfind(testPicturePrefix, 0) == 0)
            choice.picture = text.substr(std::strlen(testPicturePrefix));
        else
            base::log("SITESHELL_CAMERA: \"none\" or \"image:PATH\"; using the real cameras");
        return choice;
    }

    // The still picture as opaque BGRA rows (the platform's ARGB32 words on this machine).
    std::shared_ptr<const ui::Image> loadPicture(const std::string& path)
    {
        // Any load failure (missing file, unknown format) gives null; the GError is not kept, so
        // the caller words its own message.
        auto loaded = adoptGRef(gdk_pixbuf_new_from_file(path.c_str(), nullptr));
        if (!loaded)
            return nullptr;
        // Guarantees an alpha channel (opaque where the file had none), so every pixel below spans
        // four bytes in R, G, B, A order.
        auto pixbuf = adoptGRef(gdk_pixbuf_add_alpha(loaded, FALSE, 0, 0, 0));
        int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
        // Rows may be longer than width*4 bytes; each row starts at y*stride.
        int stride = gdk_pixbuf_get_rowstride(pixbuf);
        const guint8* bytes = gdk_pixbuf_read_pixels(pixbuf);
        // The output is packed without padding: width*height words, row after row.
        std::vector<std::uint32_t> pixels(size_t(width) * size_t(height));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const guint8* p = bytes + y * stride + x * 4;
                // Transparent parts are white paper.
                auto over = [&](guint8 c) { return std::uint32_t((c * p[3] + 255 * (255 - p[3])) / 255); };
                // Composites over white: with alpha 128 and red 0, over gives (0*128 +
                // 255*127)/255 = 127. Red lands in bits 16-23, green in 8-15 and blue in 0-7, with
                // alpha forced to 0xFF, so on a little-endian machine the bytes read B, G, R, A as
                // the appsrc caps announce.
                pixels[size_t(y) * width + x] = 0xFF000000u | over(p[0]) << 16 | over(p[1]) << 8 | over(p[2]);
            }
        }
        return std::make_shared<ui::Image>(width, height, 1.0, std::move(pixels));
    }

    // Callbacks posted to the main and global queues hold weak pointers. A session its owner has
    // released therefore drops late frames, detection results and errors.
    class GstCaptureSession final : public services::CaptureSession, public std::enable_shared_from_this<GstCaptureSession> {
    public:
        // The picture path, when non-empty, takes precedence over any device in the list.
        GstCaptureSession(std::vector<GstCamera::DeviceInfo> devices, std::string picture)
            : m_devices(std::move(devices))
            , m_picturePath(std::move(picture))
        {
        }
        // Stops the pipeline and releases it together with its bus watch.
        ~GstCaptureSession() override { teardown(); }

        // Only chooses a source; the pipeline is built on the first startRunning. With a picture
        // path the picture is loaded now, so a bad path fails here. Otherwise the first listed
        // device becomes m_device.
        bool openDefaultDevice(std::string& error) override
        {
            if (!m_picturePath.empty()) {
                m_picture = loadPicture(m_picturePath);
                if (!m_picture) {
                    error = "the camera picture " + m_picturePath + " cannot be read";
                    return false;
                }
                m_opened = true;
                return true;
            }
            if (m_devices.empty()) {
                error = "no camera";
                return false;
            }
            m_device = m_devices.front();
            m_opened = true;
            return true;
        }
        // High is always accepted, and the 1080p preset only when the device's caps meet
        // 1920x1080. With the picture, m_device stays default-constructed (offers1080p false), so
        // only High passes.
        bool supportsPreset(services::CapturePreset preset) override { return preset == services::CapturePreset::High || m_device.offers1080p; }
        void setPreset(services::CapturePreset preset) override { m_preset = preset; }
        std::vector<std::string> availableMetadataObjectTypes() override { return { services::MetadataObjectTypeQRCode }; }
        // Takes the lock because deliver reads m_readQR on the streaming thread. Any list
        // containing the QR type turns reading on; a list without it turns reading off.
        void setMetadataObjectTypes(std::vector<std::string> types) override
        {
            std::lock_guard lock(m_mutex);
            m_readQR = std::find(types.begin(), types.end(), services::MetadataObjectTypeQRCode) != types.end();
        }
        // An empty optional scans the whole frame.
        void setRectOfInterest(std::optional<services::RectOfInterest> interest) override
        {
            std::lock_guard lock(m_mutex);
            m_interest = interest;
        }
        // The handlers are read only inside tasks run on the main queue, never on the streaming
        // thread.
        void setFrameHandler(FrameHandler handler) override { m_frameHandler = std::move(handler); }
        void setMetadataHandler(MetadataHandler handler) override { m_metadataHandler = std::move(handler); }
        void setErrorHandler(ErrorHandler handler) override { m_errorHandler = std::move(handler); }

        // Reports failure through the error handler on a later main-loop turn when the session is
        // not opened, or when the pipeline cannot be built or started. A failed start sets the
        // pipeline back to NULL but keeps it, so the next call retries the state change without
        // rebuilding.
        void startRunning() override
        {
            if (m_running)
                return;
            if (!m_opened) {
                fail("the camera is not open");
                return;
            }
            if (!m_pipeline && !build()) {
                fail("the capture pipeline cannot be built");
                return;
            }
            if (gst_element_set_state(m_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
                base::log("camera: the capture pipeline does not start");
                gst_element_set_state(m_pipeline, GST_STATE_NULL);
                fail("the capture pipeline does not start");
                return;
            }
            m_running = true;
        }
        // m_running goes false before the state change, so frames and detections already posted to
        // the main queue are dropped by their m_running checks. The pipeline is kept for a later
        // startRunning.
        void stopRunning() override
        {
            if (!m_running)
                return;
            m_running = false;
            gst_element_set_state(m_pipeline, GST_STATE_NULL);
        }
        bool isRunning() const override { return m_running; }

    private:
        // Runs once per session, or again after a failed build, which resets m_pipeline. The
        // source is an appsrc feeding the picture, a v4l2src on the chosen device path, or an
        // autovideosrc when the device has no path. The caps filter asks for BGRA, and for
        // 1920x1080 only with the HD preset on a real device, so each sample is four bytes per
        // pixel.
        bool build()
        {
            // Assigned first so that teardown finds and releases it when a later step fails.
            m_pipeline = gst_pipeline_new("camera");
            // Each element is ours until the pipeline holds it too; a failed build lets them all go.
            GRefPtr<GstElement> source;
            if (m_picture) {
                source = gst_element_factory_make("appsrc", "source");
                auto caps = adoptGRef(gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRA", "width", G_TYPE_INT, m_picture->pixelWidth(),
                    "height", G_TYPE_INT, m_picture->pixelHeight(), "framerate", GST_TYPE_FRACTION, testPictureFramesPerSecond, 1, nullptr));
                // is-live together with do-timestamp stamps each pushed buffer with the running
                // time. The caps carry the picture's own size, so no preset size is applied to it.
                g_object_set(source, "caps", caps.get(), "is-live", TRUE, "format", GST_FORMAT_TIME, "do-timestamp", TRUE, nullptr);
                GstAppSrcCallbacks callbacks {};
                // need-data runs on the appsrc's streaming thread whenever it wants another
                // buffer.
                callbacks.need_data = [](GstAppSrc* src, guint, gpointer data) { static_cast<GstCaptureSession*>(data)->pushPicture(src); };
                gst_app_src_set_callbacks(GST_APP_SRC(source.get()), &callbacks, this, nullptr);
            } else if (!m_device.path.empty()) {
                source = gst_element_factory_make("v4l2src", "source");
                if (source)
                    g_object_set(source, "device", m_device.path.c_str(), nullptr);
            } else {
                // The device has no path, so GStreamer picks a video source itself.
                source = gst_element_factory_make("autovideosrc", "source");
            }
            GRefPtr<GstElement> convert = gst_element_factory_make("videoconvert", nullptr);
            GRefPtr<GstElement> scale = gst_element_factory_make("videoscale", nullptr);
            GRefPtr<GstElement> filter = gst_element_factory_make("capsfilter", nullptr);
            GRefPtr<GstElement> sink = gst_element_factory_make("appsink", "sink");
            if (!source || !convert || !scale || !filter || !sink) {
                base::log("camera: a GStreamer element is missing (gstreamer1.0-plugins-base, -good)");
                teardown();
                return false;
            }
            auto wanted = adoptGRef(m_preset == services::CapturePreset::HD1920x1080 && !m_picture
                    ? gst_caps_from_string("video/x-raw,format=BGRA,width=1920,height=1080")
                    : gst_caps_from_string("video/x-raw,format=BGRA"));
            g_object_set(filter, "caps", wanted.get(), nullptr);
            // max-buffers 1 with drop keeps only the newest sample, so a slow consumer sees the
            // latest frame rather than a backlog. sync false hands samples over on arrival instead
            // of waiting for their timestamps.
            g_object_set(sink, "max-buffers", 1, "drop", TRUE, "sync", FALSE, nullptr);
            GstAppSinkCallbacks callbacks {};
            callbacks.new_sample = [](GstAppSink* appSink, gpointer data) { return static_cast<GstCaptureSession*>(data)->takeSample(appSink); };
            gst_app_sink_set_callbacks(GST_APP_SINK(sink.get()), &callbacks, this, nullptr);
            // From here the bin holds the elements, and a pipeline that cannot be linked is
            // released as a whole by teardown.
            gst_bin_add_many(GST_BIN(m_pipeline.get()), source.get(), convert.get(), scale.get(), filter.get(), sink.get(), nullptr);
            if (!gst_element_link_many(source.get(), convert.get(), scale.get(), filter.get(), sink.get(), nullptr)) {
                base::log("camera: the capture pipeline cannot be linked");
                teardown();
                return false;
            }
            auto bus = adoptGRef(gst_pipeline_get_bus(GST_PIPELINE(m_pipeline.get())));
            // The watch is attached to the main context of the thread running build, and is
            // removed through m_busWatch in teardown.
            m_busWatch = GSourceHandle(gst_bus_add_watch(
                bus, [](GstBus*, GstMessage* message, gpointer data) -> gboolean {
                    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
                        GUniqueOutPtr<GError> error;
                        gst_message_parse_error(message, error.outPtr(), nullptr);
                        std::string reason = error && error->message ? error->message : "error";
                        base::log("camera: " + reason);
                        auto* self = static_cast<GstCaptureSession*>(data);
                        // Only a running capture fails: a stopped pipeline's late words change nothing.
                        if (self->m_running) {
                            self->stopRunning();
                            self->fail(reason);
                        }
                    }
                    // TRUE keeps the watch for later messages.
                    return TRUE;
                },
                this));
            return true;
        }

        // Tells the owner on a later turn of the main loop: it may let this session go then.
        void fail(const std::string& reason)
        {
            // weak_from_this works because makeSession creates sessions with make_shared. When the
            // session is gone before the task runs, the error is dropped.
            std::weak_ptr<GstCaptureSession> weakSelf = weak_from_this();
            base::MainQueue::async([weakSelf, reason] {
                auto self = weakSelf.lock();
                if (self && self->m_errorHandler)
                    self->m_errorHandler(reason);
            });
        }

        // Does nothing without a pipeline, so the destructor may follow a failed build or an
        // earlier teardown. The state goes to NULL first, which stops the streaming threads before
        // the watch and pipeline are released.
        void teardown()
        {
            if (!m_pipeline)
                return;
            gst_element_set_state(m_pipeline, GST_STATE_NULL);
            m_busWatch.reset();
            m_pipeline.reset();
        }

        // Copies the whole picture into a fresh buffer on each call: width*height words of 4
        // bytes, which for 640x480 is 1,228,800 bytes. Pushing hands the buffer over to the
        // appsrc.
        void pushPicture(GstAppSrc* source)
        {
            const size_t size = m_picture->pixels().size() * 4;
            GstBuffer* buffer = gst_buffer_new_allocate(nullptr, size, nullptr);
            gst_buffer_fill(buffer, 0, m_picture->pixels().data(), size);
            // 100 ms per buffer at 10 frames per second.
            GST_BUFFER_DURATION(buffer) = GST_SECOND / testPictureFramesPerSecond;
            gst_app_src_push_buffer(source, buffer);
            // A live source paces itself: the next picture comes a frame later.
            g_usleep(G_USEC_PER_SEC / testPictureFramesPerSecond);
        }

        // On GStreamer's streaming thread.
        GstFlowReturn takeSample(GstAppSink* sink)
        {
            // A null sample (end of stream or flushing) is ignored, and returning OK keeps the
            // sink running.
            auto sample = adoptGRef(gst_app_sink_pull_sample(sink));
            if (!sample)
                return GST_FLOW_OK;
            // Width and height come from the negotiated caps. The capsfilter fixes BGRA, so a row
            // is taken as width*4 bytes, and a buffer smaller than width*height*4 bytes is
            // skipped.
            GstCaps* caps = gst_sample_get_caps(sample);
            GstStructure* structure = caps ? gst_caps_get_structure(caps, 0) : nullptr;
            int width = 0, height = 0;
            if (structure) {
                gst_structure_get_int(structure, "width", &width);
                gst_structure_get_int(structure, "height", &height);
            }
            GstBuffer* buffer = gst_sample_get_buffer(sample);
            GstMapInfo map;
            if (width > 0 && height > 0 && buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                if (map.size >= size_t(width) * size_t(height) * 4) {
                    std::vector<std::uint32_t> pixels(size_t(width) * size_t(height));
                    std::memcpy(pixels.data(), map.data, pixels.size() * 4);
                    // Every frame is treated as opaque, whatever the source left in the fourth
                    // byte.
                    for (auto& pixel : pixels)
                        pixel |= 0xFF000000u;
                    deliver(std::make_shared<const ui::Image>(width, height, 1.0, std::move(pixels)));
                }
                gst_buffer_unmap(buffer, &map);
            }
            return GST_FLOW_OK;
        }

        // Runs on the streaming thread behind two independent gates. m_framePending keeps at most
        // one preview task waiting on the main queue, and m_detecting keeps at most one detection
        // running. A frame arriving while a gate is closed is not sent that way, and each flag is
        // cleared on the main queue, so the next frame after that gets through.
        void deliver(std::shared_ptr<const ui::Image> frame)
        {
            std::weak_ptr<GstCaptureSession> weakSelf = weak_from_this();
            // The preview takes the newest frame; a frame still waiting is not doubled.
            if (!m_framePending.exchange(true)) {
                base::MainQueue::async([weakSelf, frame] {
                    auto self = weakSelf.lock();
                    if (!self)
                        return;
                    self->m_framePending = false;
                    if (self->m_running && self->m_frameHandler)
                        self->m_frameHandler(frame);
                });
            }
            // Copied under the lock so the worker uses one consistent snapshot of the rect and the
            // QR flag.
            std::optional<services::RectOfInterest> interest;
            bool readQR = false;
            {
                std::lock_guard lock(m_mutex);
                interest = m_interest;
                readQR = m_readQR;
            }
            if (!readQR || m_detecting.exchange(true))
                return;
            // The task holds the frame by shared_ptr, so the pixels stay valid while the detector
            // reads them, even after the session is gone.
            base::GlobalQueue::async([weakSelf, frame, interest] {
                // The frame's words are read in place as the detector's buffer. Every pixel is
                // opaque, so premultiplied and straight alpha agree.
                services::PixelBuffer pixels { reinterpret_cast<const std::uint8_t*>(frame->pixels().data()), frame->pixelWidth(), frame->pixelHeight(), 0,
                    services::PixelFormat::PremultipliedARGB32 };
                std::optional<services::PixelRect> region;
                if (interest) {
                    // The rect of interest is mapped to frame pixels. A mapped width of 0 skips
                    // detection but still clears m_detecting below.
                    auto area = services::framePixelsOfInterest(*interest, frame->pixelWidth(), frame->pixelHeight());
                    region = services::PixelRect { area.x, area.y, area.width, area.height };
                }
                std::vector<services::MetadataObject> objects;
                if (!region || region->width > 0) {
                    for (auto& feature : services::QRCodeDetector::featuresInPixels(pixels, region))
                        objects.push_back({ services::MetadataObjectTypeQRCode, feature.messageString });
                }
                // Back on the main queue, m_detecting is cleared even when nothing was found,
                // letting a later frame be scanned. Codes found after stopRunning are dropped.
                base::MainQueue::async([weakSelf, objects = std::move(objects)] {
                    auto self = weakSelf.lock();
                    if (!self)
                        return;
                    self->m_detecting = false;
                    if (!objects.empty() && self->m_running && self->m_metadataHandler)
                        self->m_metadataHandler(objects);
                });
            });
        }

        // The list as makeSession found it; it is not refreshed.
        std::vector<GstCamera::DeviceInfo> m_devices;
        // Default (empty path, no 1080p) until openDefaultDevice picks the first device; it stays
        // default for the picture.
        GstCamera::DeviceInfo m_device;
        std::string m_picturePath;
        // Loaded by openDefaultDevice; its presence selects the appsrc in build.
        std::shared_ptr<const ui::Image> m_picture;
        bool m_opened { false };
        // Read in the public methods, the bus watch and main-queue tasks, but not on the streaming
        // thread.
        bool m_running { false };
        services::CapturePreset m_preset { services::CapturePreset::High };
        GRefPtr<GstElement> m_pipeline;
        GSourceHandle m_busWatch;
        FrameHandler m_frameHandler;
        MetadataHandler m_metadataHandler;
        ErrorHandler m_errorHandler;
        // Guards m_interest and m_readQR, the settings that deliver reads on the streaming thread.
        std::mutex m_mutex;
        std::optional<services::RectOfInterest> m_interest;
        bool m_readQR { false };
        // Set on the streaming thread, cleared on the main queue.
        std::atomic<bool> m_framePending { false };
        std::atomic<bool> m_detecting { false };
    };

} // namespace

// The function-local static runs gst_init_check on the first call only and keeps its result, even
// a failure. Its initialisation is thread-safe in C++11.
bool GstCamera::start()
{
    static const bool started = [] {
        GUniqueOutPtr<GError> error;
        if (!gst_init_check(nullptr, nullptr, error.outPtr())) {
            base::log(std::string("camera: GStreamer does not start: ") + (error ? error->message : ""));
            return false;
        }
        return true;
    }();
    return started;
}

// Rescans on every call, so authorizationStatus and makeSession each query the monitor. Entries
// keep the monitor's order, and the first one is the device sessions open.
std::vector<GstCamera::DeviceInfo> GstCamera::devices()
{
    if (!start())
        return {};
    auto choice = cameraChoice();
    if (choice.none)
        return {};
    if (!choice.picture.empty())
        return { DeviceInfo { "test picture", {}, false } };
    std::vector<DeviceInfo> found;
    auto monitor = adoptGRef(gst_device_monitor_new());
    gst_device_monitor_add_filter(monitor, "Video/Source", nullptr);
    GList* list = gst_device_monitor_get_devices(monitor);
    auto hd = adoptGRef(gst_caps_from_string("video/x-raw,width=1920,height=1080"));
    for (GList* item = list; item; item = item->next) {
        GstDevice* device = GST_DEVICE(item->data);
        DeviceInfo info;
        GUniquePtr<gchar> name(gst_device_get_display_name(device));
        info.name = name ? name.get() : "";
        // The path is looked up under "api.v4l2.path" first, then "device.path". A device with
        // neither keeps an empty path and is captured through autovideosrc.
        if (GUniquePtr<GstStructure> properties { gst_device_get_properties(device) }) {
            for (const char* key : { "api.v4l2.path", "device.path" }) {
                if (const gchar* path = gst_structure_get_string(properties.get(), key)) {
                    info.path = path;
                    break;
                }
            }
        }
        if (auto caps = adoptGRef(gst_device_get_caps(device)))
            info.offers1080p = gst_caps_can_intersect(caps, hd);
        found.push_back(std::move(info));
    }
    // Frees the list and drops the reference held on each device.
    g_list_free_full(list, gst_object_unref);
    return found;
}

bool GstCamera::isCameraSourceAvailable()
{
    return !devices().empty();
}

// Only the back position is reported, and only while some device exists.
bool GstCamera::isCameraDeviceAvailable(services::CameraPosition position)
{
    return position == services::CameraPosition::Back && !devices().empty();
}

// NotDetermined also stands for no camera. A device without a path, or the test picture, counts as
// Authorized. Otherwise opening the node decides: EACCES or EPERM give Denied, while success or
// any other error give Authorized.
services::CameraAuthorizationStatus GstCamera::authorizationStatus()
{
    auto found = devices();
    if (found.empty())
        return services::CameraAuthorizationStatus::NotDetermined;
    if (found.front().path.empty())
        return services::CameraAuthorizationStatus::Authorized;
    // The app may use the camera when its device opens.
    int descriptor = ::open(found.front().path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (descriptor >= 0) {
        ::close(descriptor);
        return services::CameraAuthorizationStatus::Authorized;
    }
    if (errno == EACCES || errno == EPERM)
        return services::CameraAuthorizationStatus::Denied;
    return services::CameraAuthorizationStatus::Authorized;
}

// Null when GStreamer cannot start. The session gets the device list and picture path as they are
// now.
std::shared_ptr<services::CaptureSession> GstCamera::makeSession()
{
    if (!start())
        return nullptr;
    return std::make_shared<GstCaptureSession>(devices(), cameraChoice().picture);
}

} // namespace gtkbackend
