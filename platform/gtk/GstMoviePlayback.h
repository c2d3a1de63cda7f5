#pragma once

// Movies for the movie player on the desktop: GStreamer's playbin decodes the file or URL and
// hands its video frames, as BGRx pixels, to an application sink; the frames come to the main
// loop as images. The sound goes to a fake sink: the movies this shell plays (the guide's)
// are shown silent. A movie without a decoder here, or that cannot be read, reports playbin's
// error message as the failure.
#include "ui/MoviePlayerController.h"

namespace gtkbackend {

class GstMoviePlaybackBackend final : public ui::MoviePlaybackBackend {
public:
    std::unique_ptr<ui::MoviePlayback> prepare(const std::string& address, Callbacks) override;
};

} // namespace gtkbackend
