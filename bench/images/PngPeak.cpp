// How far a large PNG shown at screen size raises the process's peak memory: an 8000 x 5000 PNG
// (40 megapixels, RGB or with --alpha RGBA; solid rows, or noise with --noise) decoded to 1280 x 800, once by the desktop
// decoder (rows shrunk while they are read) and once by gdk-pixbuf's loader asked for the same
// size (the whole image decoded, then scaled). The peak (VmHWM) is restarted through
// /proc/self/clear_refs before each decode.
//
// Usage: build/bench/png-peak [--noise] [--alpha] [--width W --height H --to-width w --to-height h]
#include "gtk/GObjectHandles.h"
#include "gtk/PixbufImageDecoder.h"
#include "support/PngEncoder.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

namespace {

long peakKilobytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

void measure(const char* what, const std::function<bool()>& decode)
{
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = peakKilobytes();
    const auto start = std::chrono::steady_clock::now();
    const bool decoded = decode();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-44s peak +%6.1f MB  %5.2f s%s\n", what, (peakKilobytes() - before) / 1024.0, seconds, decoded ? "" : "  (not decoded)");
}

} // namespace

int main(int argc, char** argv)
{
    int width = 8000, height = 5000, toWidth = 1280, toHeight = 800;
    bool noise = false, alpha = false;
    for (int i = 1; i < argc; ++i) {
        auto next = [&] { return i + 1 < argc ? std::atoi(argv[++i]) : 0; };
        if (!std::strcmp(argv[i], "--noise"))
            noise = true;
        else if (!std::strcmp(argv[i], "--alpha"))
            alpha = true;
        else if (!std::strcmp(argv[i], "--width"))
            width = next();
        else if (!std::strcmp(argv[i], "--height"))
            height = next();
        else if (!std::strcmp(argv[i], "--to-width"))
            toWidth = next();
        else if (!std::strcmp(argv[i], "--to-height"))
            toHeight = next();
    }
    testsupport::PngLayout layout;
    layout.width = width;
    layout.height = height;
    layout.colourType = alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB;
    const int channels = alpha ? 4 : 3;
    layout.compressionLevel = 1;
    std::uint32_t seed = 1;
    const auto png = testsupport::encodePng(layout, [&](int y, std::uint8_t* row) {
        for (int x = 0; x < width * channels; ++x)
            row[x] = noise ? std::uint8_t((seed = seed * 1664525u + 1013904223u) >> 24) : std::uint8_t(y + x % channels);
    });
    std::printf("%d x %d %s PNG (%s), %zu KB, decoded to %d x %d\n", width, height, alpha ? "RGBA" : "RGB", noise ? "noise" : "solid rows", png.size() / 1024, toWidth,
        toHeight);

    gtkbackend::PixbufImageDecoder decoder;
    measure("desktop decoder (shrunk while read)", [&] { return bool(decoder.decodeScaled(png, 1, { toWidth, toHeight })); });
    measure("gdk-pixbuf loader at that size", [&] {
        auto loader = gtkbackend::adoptGRef(gdk_pixbuf_loader_new_with_type("png", nullptr));
        gdk_pixbuf_loader_set_size(loader.get(), toWidth, toHeight);
        bool written = gdk_pixbuf_loader_write(loader.get(), png.data(), png.size(), nullptr);
        bool closed = gdk_pixbuf_loader_close(loader.get(), nullptr);
        return written && closed && gdk_pixbuf_loader_get_pixbuf(loader.get());
    });
    return 0;
}
