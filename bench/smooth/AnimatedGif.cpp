// Writes the smoothness benchmark's animated guide page: a square GIF of `side` pixels and
// `frames` frames, each a different picture over the whole canvas (stripes that move), so every
// frame costs a full decode. Usage: animated-gif PATH SIDE FRAMES
#include <gif_lib.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: animated-gif PATH SIDE FRAMES\n");
        return 2;
    }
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
    GifColorType colors[4] = { { 220, 40, 40 }, { 40, 180, 60 }, { 40, 80, 220 }, { 240, 240, 240 } };
    ColorMapObject* map = GifMakeMapObject(4, colors);
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, side, side, 2, 0, map);
    // Loop for ever.
    unsigned char loop[3] = { 1, 0, 0 };
    EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
    EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0");
    EGifPutExtensionBlock(gif, 3, loop);
    EGifPutExtensionTrailer(gif);
    std::vector<GifPixelType> row(static_cast<size_t>(side));
    for (int frame = 0; frame < frames; ++frame) {
        GraphicsControlBlock control { DISPOSAL_UNSPECIFIED, false, 6, NO_TRANSPARENT_COLOR };
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension);
        EGifPutImageDesc(gif, 0, 0, side, side, false, nullptr);
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x)
                row[static_cast<size_t>(x)] = static_cast<GifPixelType>(((x + y) / 40 + frame) % 4);
            EGifPutLine(gif, row.data(), side);
        }
    }
    GifFreeMapObject(map);
    return EGifCloseFile(gif, &error) == GIF_OK ? 0 : 1;
}
