#include "ui/MoviePlayerController.h"

#include "base/RunLoop.h"
#include "base/URL.h"
#include "ui/GraphicsContext.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace ui {

MoviePlayerView::MoviePlayerView(Rect frame)
    : View(frame)
{
    setBackgroundColor(Color::black());
}

void MoviePlayerView::setCurrentFrame(std::shared_ptr<Image> frame)
{
    m_frame = std::move(frame);
    setNeedsDisplay();
}

void MoviePlayerView::draw(GraphicsContext& context) const
{
    if (!m_frame || m_frame->size().width <= 0 || m_frame->size().height <= 0)
        return;
    const Rect b = bounds();
    const Size s = m_frame->size();
    const double scale = std::min(b.width() / s.width, b.height() / s.height);
    const Size d { s.width * scale, s.height * scale };
    context.drawImage(*m_frame, { b.midX() - d.width / 2, b.midY() - d.height / 2, d.width, d.height });
}

static std::shared_ptr<MoviePlaybackBackend>& installedBackend()
{
    static std::shared_ptr<MoviePlaybackBackend> backend;
    return backend;
}

MoviePlaybackBackend* MoviePlaybackBackend::current() { return installedBackend().get(); }

void MoviePlaybackBackend::install(std::shared_ptr<MoviePlaybackBackend> backend) { installedBackend() = std::move(backend); }

std::shared_ptr<MoviePlayerController> MoviePlayerController::make(std::string contentURL)
{
    return std::make_shared<MoviePlayerController>(std::move(contentURL));
}

MoviePlayerController::MoviePlayerController(std::string contentURL)
    : m_url(std::move(contentURL))
    , m_view(std::make_shared<MoviePlayerView>())
{
}

MoviePlayerController::~MoviePlayerController() = default;

namespace {

    // Where a movie address leads: the address the backend is given, or why it may not be played.
    struct MovieSource {
        std::string address;
        std::string problem;
    };

    // A movie on disk is played only from a regular file: a FIFO or a device would hold the
    // player, and with it the app, in its first read. The address is read once by the one URL
    // reader (a scheme in any case), the file's kind is tested where its links lead, and the
    // backend gets that resolved path, so what it opens is what was tested. Besides files only
    // web addresses are played; the other schemes a media framework knows (a descriptor, a
    // device, a socket) could block or read what the app never meant to.
    MovieSource movieSource(const std::string& address)
    {
        std::string path = address;
        if (auto url = base::URL::parse(address)) {
            if (url->isWeb())
                return { address, {} };
            if (url->scheme() != "file")
                return { {}, "is no file or web address" };
            if (!url->host().empty() && url->host() != "localhost")
                return { {}, "is a file of another machine" };
            auto decoded = base::URL::percentDecoded(url->path());
            if (!decoded || decoded->empty())
                return { {}, "names no file" };
            path = *decoded;
        }
        std::error_code error;
        const auto resolved = std::filesystem::canonical(path, error);
        if (error)
            return { {}, error == std::errc::no_such_file_or_directory ? "does not exist" : "cannot be read (" + error.message() + ")" };
        if (std::filesystem::status(resolved, error).type() != std::filesystem::file_type::regular)
            return { {}, "is not a regular file" };
        return { resolved.string(), {} };
    }

} // namespace

void MoviePlayerController::prepareToPlay()
{
    if (m_playback || !m_failure.empty())
        return;
    const auto source = movieSource(m_url);
    if (!source.problem.empty()) {
        fail("the movie " + m_url + " " + source.problem);
        return;
    }
    auto* backend = MoviePlaybackBackend::current();
    if (!backend) {
        fail("no movie decoding on this platform");
        return;
    }
    std::weak_ptr<MoviePlayerController> weak = weak_from_this();
    MoviePlaybackBackend::Callbacks callbacks;
    callbacks.frame = [weak](std::shared_ptr<Image> frame) {
        if (auto self = weak.lock())
            self->m_view->setCurrentFrame(std::move(frame));
    };
    callbacks.ended = [weak] {
        auto self = weak.lock();
        if (!self || !self->m_playback)
            return;
        if (self->m_repeatMode == RepeatMode::One)
            self->m_playback->rewind();
        else
            self->m_playing = false;
    };
    callbacks.failed = [weak](const std::string& reason) {
        if (auto self = weak.lock())
            self->fail(reason);
    };
    m_playback = backend->prepare(source.address, std::move(callbacks));
    if (!m_playback) {
        fail("the movie cannot be opened");
        return;
    }
    if (m_autoplay)
        play();
}

void MoviePlayerController::play()
{
    if (!m_playback)
        prepareToPlay();
    if (!m_playback)
        return;
    m_playback->play();
    m_playing = true;
}

void MoviePlayerController::pause()
{
    if (m_playback)
        m_playback->pause();
    m_playing = false;
}

void MoviePlayerController::stop()
{
    m_playback.reset();
    m_playing = false;
}

void MoviePlayerController::fail(const std::string& reason)
{
    if (!m_failure.empty())
        return;
    m_failure = reason.empty() ? "the movie cannot be played" : reason;
    m_playing = false;
    // The failure may come from within the playback's own callback: let it go afterwards.
    if (m_playback && base::RunLoop::hasMain())
        base::MainQueue::async([gone = std::shared_ptr<MoviePlayback>(std::move(m_playback))] {});
    m_playback.reset();
    if (m_failureHandler)
        m_failureHandler(m_failure);
}

} // namespace ui
