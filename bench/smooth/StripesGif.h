#pragma once

// The smoothness benchmark's animated guide page, written through a giflib encoder that is
// already open: a square GIF of `side` pixels and `frames` frames, each a different picture over
// the whole canvas (stripes that move), so every frame costs a full decode, 60 ms a frame,
// looping for ever.
#include <gif_lib.h>

#include <vector>

inline bool writeStripesGif(GifFileType* gif, int side, int frames)
{
    GifColorType colors[4] = { { 220, 40, 40 }, { 40, 180, 60 }, { 40, 80, 220 }, { 240, 240, 240 } };
    ColorMapObject* map = GifMakeMapObject(4, colors);
    EGifSetGifVersion(gif, true);
    bool written = EGifPutScreenDesc(gif, side, side, 2, 0, map) == GIF_OK;
    // Loop for ever.
    unsigned char loop[3] = { 1, 0, 0 };
    EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
    EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0");
    EGifPutExtensionBlock(gif, 3, loop);
    EGifPutExtensionTrailer(gif);
    std::vector<GifPixelType> row(static_cast<size_t>(side));
    for (int frame = 0; written && frame < frames; ++frame) {
        GraphicsControlBlock control { DISPOSAL_UNSPECIFIED, false, 6, NO_TRANSPARENT_COLOR };
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension);
        written = EGifPutImageDesc(gif, 0, 0, side, side, false, nullptr) == GIF_OK;
        for (int y = 0; written && y < side; ++y) {
            for (int x = 0; x < side; ++x)
                row[static_cast<size_t>(x)] = static_cast<GifPixelType>(((x + y) / 40 + frame) % 4);
            written = EGifPutLine(gif, row.data(), side) == GIF_OK;
        }
    }
    GifFreeMapObject(map);
    return written;
}
