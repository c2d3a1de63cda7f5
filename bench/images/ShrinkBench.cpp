// What a large picture costs to shrink by area averages (ui/AreaShrinker.h), and the animated
// guide page's per-frame work on its player's worker:
// - a 2000 x 2000 frame shrunk to a 750 x 1334 view's pixels (the guide page of
//   bench/smooth/smooth-bench.py), and the same picture to integer ratios (half, a tenth);
// - an 8000 x 5000 picture fed row by row to 1280 x 800, as the PNG reader does (its rows come
//   from one buffer it reuses, here eight rows in turn);
// - a frame of the 2000 x 2000, 8-frame stripes GIF decoded (the next one each time), and decoded
//   then shrunk to 750 x 1334 as the player's worker does.
//
// Usage: build/bench/shrink-bench [--benchmark_repetitions=9 --benchmark_report_aggregates_only=true]
#include "../smooth/StripesGif.h"

#include "ui/AreaShrinker.h"
#include "ui/ImageSource.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Premultiplied pixels of every alpha and colour, different along a row and from row to row.
std::vector<std::uint32_t> noise(size_t count, std::uint32_t seed)
{
    std::vector<std::uint32_t> pixels(count);
    std::uint32_t state = seed * 2654435761u + 1;
    for (auto& pixel : pixels) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const std::uint32_t a = state >> 24;
        auto channel = [a](std::uint32_t value) { return (value & 0xFF) * a / 255; };
        pixel = (a << 24) | (channel(state >> 16) << 16) | (channel(state >> 8) << 8) | channel(state);
    }
    return pixels;
}

void shrinkWhole(benchmark::State& state, ui::PixelSize from, ui::PixelSize to)
{
    const ui::Image image(from.width, from.height, 1, noise(size_t(from.width) * size_t(from.height), 1));
    for (auto _ : state)
        benchmark::DoNotOptimize(ui::shrinkImage(image, to, 1));
}

void shrinkRows(benchmark::State& state, ui::PixelSize from, ui::PixelSize to)
{
    std::vector<std::vector<std::uint32_t>> rows;
    for (std::uint32_t row = 0; row < 8; ++row)
        rows.push_back(noise(size_t(from.width), row + 1));
    for (auto _ : state) {
        ui::AreaShrinker shrinker(from, to);
        for (int y = 0; y < from.height; ++y)
            shrinker.addRow(rows[size_t(y) % rows.size()].data());
        benchmark::DoNotOptimize(shrinker.takePixels());
    }
}

std::vector<std::uint8_t> stripesGif(int side, int frames)
{
    std::vector<std::uint8_t> bytes;
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, [](GifFileType* file, const GifByteType* data, int length) {
        auto* out = static_cast<std::vector<std::uint8_t>*>(file->UserData);
        out->insert(out->end(), data, data + length);
        return length;
    },
        &error);
    writeStripesGif(gif, side, frames);
    EGifCloseFile(gif, &error);
    return bytes;
}

void guideFrames(benchmark::State& state, bool shrink)
{
    static const std::vector<std::uint8_t> bytes = stripesGif(2000, 8);
    auto source = ui::ImageSource::createWithData(bytes);
    size_t index = 0;
    for (auto _ : state) {
        auto frame = source->imageAtIndex(index);
        if (!frame) {
            state.SkipWithError("no frame");
            break;
        }
        if (shrink)
            benchmark::DoNotOptimize(ui::shrinkImage(*frame, { 750, 1334 }, 1));
        frame.reset();
        index = (index + 1) % source->count();
    }
}

} // namespace

BENCHMARK_CAPTURE(shrinkWhole, guide_2000_to_750x1334, ui::PixelSize { 2000, 2000 }, ui::PixelSize { 750, 1334 })->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(shrinkWhole, guide_2000_to_1000_half, ui::PixelSize { 2000, 2000 }, ui::PixelSize { 1000, 1000 })->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(shrinkWhole, guide_2000_to_200_tenth, ui::PixelSize { 2000, 2000 }, ui::PixelSize { 200, 200 })->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(shrinkRows, png_8000x5000_to_1280x800, ui::PixelSize { 8000, 5000 }, ui::PixelSize { 1280, 800 })->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(guideFrames, decode_2000, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(guideFrames, decode_and_shrink_2000_to_750x1334, true)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
