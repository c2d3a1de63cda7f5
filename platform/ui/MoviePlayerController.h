#pragma once

// A movie player: its view shows the movie's frames over black, without playback controls
// unless asked, and can repeat the movie for ever. The backend decodes (GStreamer on the
// desktop); without a backend, or when the backend has no decoder for the movie, the view stays
// black and the player reports the failure once, with the backend's reason, to its failure
// handler.
#include "ui/Image.h"
#include "ui/View.h"

#include <functional>
#include <memory>
#include <string>

namespace ui {

// The view that shows the player's current frame, scaled to fit over black.
class MoviePlayerView : public View {
public:
    explicit MoviePlayerView(Rect frame = {});
    const char* className() const override { return "MPMoviePlayerView"; }
    std::shared_ptr<Image> currentFrame() const { return m_frame; }
    void setCurrentFrame(std::shared_ptr<Image>);
    void draw(GraphicsContext&) const override;

private:
    std::shared_ptr<Image> m_frame;
};

// One playing movie of a backend. Frames and the end or failure of the stream come back
// through the callbacks, on the main run loop.
class MoviePlayback {
public:
    virtual ~MoviePlayback() = default;
    virtual void play() = 0;
    virtual void pause() = 0;
    // Starts again from the first frame.
    virtual void rewind() = 0;
};

class MoviePlaybackBackend {
public:
    virtual ~MoviePlaybackBackend() = default;
    struct Callbacks {
        std::function<void(std::shared_ptr<Image>)> frame;
        std::function<void()> ended;
        std::function<void(const std::string& reason)> failed;
    };
    // Prepares the movie at the address (the resolved path of a regular file, or a web address);
    // nothing when it cannot start.
    virtual std::unique_ptr<MoviePlayback> prepare(const std::string& address, Callbacks) = 0;

    static MoviePlaybackBackend* current();
    static void install(std::shared_ptr<MoviePlaybackBackend>);
};

class MoviePlayerController : public std::enable_shared_from_this<MoviePlayerController> {
public:
    enum class ControlStyle { None = 0,
        Embedded = 1,
        Fullscreen = 2 };
    enum class RepeatMode { None = 0,
        One = 1 };

    // initWithContentURL:
    static std::shared_ptr<MoviePlayerController> make(std::string contentURL);
    explicit MoviePlayerController(std::string contentURL);
    ~MoviePlayerController();

    const std::string& contentURL() const { return m_url; }
    std::shared_ptr<MoviePlayerView> view() const { return m_view; }
    ControlStyle controlStyle() const { return m_controlStyle; }
    void setControlStyle(ControlStyle style) { m_controlStyle = style; }
    RepeatMode repeatMode() const { return m_repeatMode; }
    void setRepeatMode(RepeatMode mode) { m_repeatMode = mode; }
    bool shouldAutoplay() const { return m_autoplay; }
    void setShouldAutoplay(bool value) { m_autoplay = value; }

    // Gets the movie ready; with autoplay on it starts playing.
    void prepareToPlay();
    void play();
    void pause();
    void stop();

    bool isPlaying() const { return m_playing; }
    // The reason the movie cannot play, once known (empty while it can).
    const std::string& failureReason() const { return m_failure; }
    void setFailureHandler(std::function<void(const std::string&)> handler) { m_failureHandler = std::move(handler); }

private:
    void fail(const std::string& reason);

    std::string m_url;
    std::shared_ptr<MoviePlayerView> m_view;
    ControlStyle m_controlStyle { ControlStyle::Embedded };
    RepeatMode m_repeatMode { RepeatMode::None };
    bool m_autoplay { true };
    bool m_playing { false };
    std::string m_failure;
    std::function<void(const std::string&)> m_failureHandler;
    std::unique_ptr<MoviePlayback> m_playback;
};

} // namespace ui
