#pragma once

// GIF files made for tests with giflib's encoder: frames of one palette colour each (red, green,
// blue, black), over the whole canvas or a part of it, so a large animated image is small on disk.
#include <gif_lib.h>

#include <cstdint>
#include <vector>

namespace testsupport {

// One frame: the whole canvas in one palette colour, shown for `delay` hundredths of a second.
struct GifFrame {
    int colorIndex;
    int delay;
};

// One frame of any place and disposal: a rectangle of the canvas in one palette colour, and how
// the frame leaves the canvas for the next one (DISPOSAL_UNSPECIFIED, DISPOSE_DO_NOT,
// DISPOSE_BACKGROUND, DISPOSE_PREVIOUS).
struct GifPatch {
    int colorIndex;
    int disposal;
    int left, top, width, height;
    int delay { 10 };
};

inline std::vector<std::uint8_t> makePatchedGif(int width, int height, const std::vector<GifPatch>& patches)
{
    std::vector<std::uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(
        &out, [](GifFileType* file, const GifByteType* bytes, int length) {
            auto* sink = static_cast<std::vector<std::uint8_t>*>(file->UserData);
            sink->insert(sink->end(), bytes, bytes + length);
            return length;
        },
        &error);
    GifColorType colors[4] = { { 255, 0, 0 }, { 0, 255, 0 }, { 0, 0, 255 }, { 0, 0, 0 } };
    ColorMapObject* map = GifMakeMapObject(4, colors);
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, width, height, 2, 0, map);
    for (const auto& patch : patches) {
        GraphicsControlBlock control { patch.disposal, false, patch.delay, NO_TRANSPARENT_COLOR };
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension);
        EGifPutImageDesc(gif, patch.left, patch.top, patch.width, patch.height, false, nullptr);
        std::vector<GifPixelType> row(size_t(patch.width), GifPixelType(patch.colorIndex));
        for (int y = 0; y < patch.height; ++y)
            EGifPutLine(gif, row.data(), patch.width);
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

inline std::vector<std::uint8_t> makeGif(int width, int height, const std::vector<GifFrame>& frames)
{
    std::vector<GifPatch> patches;
    for (const auto& frame : frames)
        patches.push_back({ frame.colorIndex, DISPOSAL_UNSPECIFIED, 0, 0, width, height, frame.delay });
    return makePatchedGif(width, height, patches);
}

} // namespace testsupport
