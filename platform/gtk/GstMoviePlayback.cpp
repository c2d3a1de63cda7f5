/*
 * Plays a movie through playbin and turns its video into ui::Image frames for the movie player.
 * prepare starts GStreamer once, turns a plain path into a file URI and builds the playback. The
 * playback installs a BGRx app sink and a fake audio sink, leaves the pipeline PAUSED, and
 * afterwards play, pause and rewind only change state or seek. Frames are copied on a streaming
 * thread and, like end of stream and errors from the bus watch, posted to the main queue. A shared
 * bool released with the playback and seen through weak pointers lets posted tasks notice the
 * playback is gone and do nothing.
 */
#include "gtk/GstMoviePlayback.h"

#include "base/RunLoop.h"
#include "base/URL.h"
#include "gtk/GObjectHandles.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace gtkbackend {

namespace {

    class GstMoviePlayback final : public ui::MoviePlayback {
    public:
        GstMoviePlayback(GRefPtr<GstElement> pipeline, ui::MoviePlaybackBackend::Callbacks callbacks)
            : m_pipeline(std::move(pipeline))
            , m_callbacks(std::move(callbacks))
            , m_alive(std::make_shared<bool>(true))
        {
            // BGRx fixes four bytes per pixel. max-buffers 2 with drop discards older samples when
            // frames are not taken fast enough.
            GRefPtr<GstElement> sink = gst_element_factory_make("appsink", nullptr);
            auto caps = adoptGRef(gst_caps_from_string("video/x-raw,format=BGRx"));
            g_object_set(sink, "caps", caps.get(), "max-buffers", 2, "drop", TRUE, nullptr);
            GstAppSinkCallbacks sinkCallbacks {};
            sinkCallbacks.new_sample = &GstMoviePlayback::newSample;
            // No user data is passed. newSample finds its target through the sink's object data,
            // which lives as long as the sink rather than this object.
            gst_app_sink_set_callbacks(GST_APP_SINK(sink.get()), &sinkCallbacks, nullptr, nullptr);
            // Holds a weak pointer to m_alive and a copy of the frame callback. The sink's object
            // data owns it and deletes it when the sink is finalised.
            m_frameTarget = new FrameTarget { m_alive, m_callbacks.frame };
            g_object_set_data_full(G_OBJECT(sink.get()), "siteshell-target", m_frameTarget, [](gpointer data) { delete static_cast<FrameTarget*>(data); });
            // The pipeline takes the sinks; the fake one is never ours (it is handed over floating).
            g_object_set(m_pipeline, "video-sink", sink.get(), "audio-sink", gst_element_factory_make("fakesink", nullptr), nullptr);
            auto bus = adoptGRef(gst_element_get_bus(m_pipeline));
            m_busWatch = GSourceHandle(gst_bus_add_watch(bus, &GstMoviePlayback::busMessage, this));
            // PAUSED starts prerolling, so a movie that cannot be opened or decoded reports on the
            // bus before play is called.
            gst_element_set_state(m_pipeline, GST_STATE_PAUSED);
        }

        // Removing the bus watch first stops busMessage from being called with this object. Tasks
        // already on the main queue check alive, which expires when m_alive is released with the
        // object.
        ~GstMoviePlayback() override
        {
            *m_alive = false;
            m_busWatch.reset();
            gst_element_set_state(m_pipeline, GST_STATE_NULL);
        }

        void play() override { gst_element_set_state(m_pipeline, GST_STATE_PLAYING); }
        void pause() override { gst_element_set_state(m_pipeline, GST_STATE_PAUSED); }
        void rewind() override
        {
            // A flushing seek to 0 at the nearest key frame; the pipeline keeps its current state,
            // playing or paused.
            gst_element_seek_simple(m_pipeline, GST_FORMAT_TIME, GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT), 0);
        }

    private:
        // Everything newSample needs, kept apart from the playback because the sink holding it may
        // outlive it.
        struct FrameTarget {
            std::weak_ptr<bool> alive;
            std::function<void(std::shared_ptr<ui::Image>)> frame;
        };

        // On a streaming thread: the frame is copied and handed to the main loop.
        static GstFlowReturn newSample(GstAppSink* sink, gpointer)
        {
            auto sample = adoptGRef(gst_app_sink_pull_sample(sink));
            if (!sample)
                return GST_FLOW_OK;
            // A sink without this data yields no frames.
            auto* target = static_cast<FrameTarget*>(g_object_get_data(G_OBJECT(sink), "siteshell-target"));
            GstCaps* caps = gst_sample_get_caps(sample);
            GstBuffer* buffer = gst_sample_get_buffer(sample);
            GstVideoInfo info;
            GstVideoFrame frame;
            if (target && caps && buffer && gst_video_info_from_caps(&info, caps) && GST_VIDEO_INFO_WIDTH(&info) > 0
                && GST_VIDEO_INFO_HEIGHT(&info) > 0 && gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ)) {
                const int width = GST_VIDEO_INFO_WIDTH(&info);
                const int height = GST_VIDEO_INFO_HEIGHT(&info);
                // Rows may be padded: copy row by row at the frame's own stride.
                const auto* data = static_cast<const std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
                const size_t stride = size_t(GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0));
                std::vector<std::uint32_t> pixels(size_t(width) * size_t(height));
                for (int y = 0; y < height; ++y)
                    std::memcpy(pixels.data() + size_t(y) * size_t(width), data + size_t(y) * stride, size_t(width) * 4);
                // BGRx leaves the fourth byte undefined; the frames are opaque.
                for (auto& pixel : pixels)
                    pixel |= 0xFF000000u;
                // Unmapped once the rows are copied, before the image leaves this thread.
                gst_video_frame_unmap(&frame);
                auto image = std::make_shared<ui::Image>(width, height, 1, std::move(pixels));
                // The task carries copies of the weak pointer, the callback and the image, so it
                // does not depend on the target still existing when it runs.
                base::MainQueue::async([alive = target->alive, deliver = target->frame, image] {
                    if (!alive.expired() && deliver)
                        deliver(image);
                });
            }
            return GST_FLOW_OK;
        }

        // Called through the bus watch on the main context. Only end of stream and errors are
        // passed on, each after a further hop through the main queue and only while the playback
        // exists.
        static gboolean busMessage(GstBus*, GstMessage* message, gpointer data)
        {
            auto* self = static_cast<GstMoviePlayback*>(data);
            switch (GST_MESSAGE_TYPE(message)) {
            case GST_MESSAGE_EOS:
                if (self->m_callbacks.ended)
                    base::MainQueue::async([alive = std::weak_ptr<bool>(self->m_alive), ended = self->m_callbacks.ended] {
                        if (!alive.expired())
                            ended();
                    });
                break;
            case GST_MESSAGE_ERROR: {
                GUniqueOutPtr<GError> error;
                gst_message_parse_error(message, error.outPtr(), nullptr);
                std::string reason = error && error->message ? error->message : "the movie cannot be played";
                if (self->m_callbacks.failed)
                    base::MainQueue::async([alive = std::weak_ptr<bool>(self->m_alive), failed = self->m_callbacks.failed, reason] {
                        if (!alive.expired())
                            failed(reason);
                    });
                break;
            }
            default:
                break;
            }
            // Keeps the watch until the destructor removes it.
            return G_SOURCE_CONTINUE;
        }

        GRefPtr<GstElement> m_pipeline;
        ui::MoviePlaybackBackend::Callbacks m_callbacks;
        std::shared_ptr<bool> m_alive;
        FrameTarget* m_frameTarget { nullptr };
        GSourceHandle m_busWatch;
    };

} // namespace

// Null when GStreamer cannot start, playbin is missing, or a path cannot be made into a URI. An
// address with a scheme goes to playbin unchanged, while a plain path such as movie.mp4 is made
// absolute by gst_filename_to_uri against the current folder.
std::unique_ptr<ui::MoviePlayback> GstMoviePlaybackBackend::prepare(const std::string& address, Callbacks callbacks)
{
    // Initialised once per process, and the result is kept even when it is a failure.
    static const bool ready = gst_init_check(nullptr, nullptr, nullptr);
    if (!ready)
        return nullptr;
    GRefPtr<GstElement> pipeline = gst_element_factory_make("playbin", nullptr);
    if (!pipeline)
        return nullptr;
    std::string uri = address;
    if (base::URL::schemeOf(address).empty()) {
        GUniquePtr<gchar> converted(gst_filename_to_uri(address.c_str(), nullptr));
        if (!converted)
            return nullptr;
        uri = converted.get();
    }
    g_object_set(pipeline, "uri", uri.c_str(), nullptr);
    return std::make_unique<GstMoviePlayback>(std::move(pipeline), std::move(callbacks));
}

} // namespace gtkbackend
