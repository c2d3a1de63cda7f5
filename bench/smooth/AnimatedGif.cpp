// Writes the smoothness benchmark's animated guide page (bench/smooth/StripesGif.h).
// Usage: animated-gif PATH SIDE FRAMES
#include "StripesGif.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: animated-gif PATH SIDE FRAMES\n");
        return 2;
    }
    // atoi gives 0 for text that is not a number, so such an argument fails the range check below.
    const int side = std::atoi(argv[2]), frames = std::atoi(argv[3]);
    if (side <= 0 || side > 4096 || frames <= 0 || frames > 100) {
        std::fprintf(stderr, "animated-gif: SIDE is 1-4096 and FRAMES 1-100\n");
        return 2;
    }
    int error = 0;
    GifFileType* gif = EGifOpenFileName(argv[1], false, &error);
    if (!gif) {
        std::fprintf(stderr, "animated-gif: cannot write %s\n", argv[1]);
        return 1;
    }
    // The encoder is closed whatever writeStripesGif returned; the exit status is 0 only when the
    // frames and the close both succeed.
    const bool written = writeStripesGif(gif, side, frames);
    return EGifCloseFile(gif, &error) == GIF_OK && written ? 0 : 1;
}
