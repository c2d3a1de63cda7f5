#pragma once

// Shrinks a picture row by row by area averaging: each output pixel is the average of the area
// of the source it covers, taken over premultiplied values so that transparent pixels lend no
// colour. It holds the output, the current source row's sums and the sums of the output row
// being filled, so a reader can feed rows as it decodes them and the whole-size pixels never
// need to exist.
//
// On an axis of (source side x output side) units, source pixel x spans [x * out, (x + 1) * out)
// and output pixel o spans [o * in, (o + 1) * in): a source pixel's weight in an output pixel is
// the length of their overlap, so the weights of every output pixel add up to exactly in-width x
// in-height and nothing is rounded before the final division. The output is no larger than the
// source on either axis, so a source pixel lends to at most two output pixels along each.
//
// How the sums stay exact while they are taken cheaply:
// - Along a row, the sum of an output pixel is F(end) - F(start), where F(u) is the row's sum
//   over the units before u: out x (the pixels wholly before u) + (the units of u's own pixel
//   before u) x that pixel. Each boundary's partial pixel is weighed once and shared by the two
//   output pixels it parts, and the pixels between are added unweighted, at most 256 at a time
//   with a channel in 16 bits (256 x 255 < 2^16).
// - Two channels share a 64-bit word, one in each 32-bit half. Every step on a word is an add, a
//   subtraction or a multiplication by a whole number, so the word is exact modulo 2^64 and
//   each half holds its channel's true sum whenever that sum lies in [0, 2^32), whatever the
//   steps between: a row's sum for an output pixel is at most 255 x the source width (so a
//   source at most 2^24 pixels wide), and down the columns an output pixel's sum is at most
//   255 x the source's pixels, two channels a word up to 16,843,009 source pixels and one
//   channel a word above.
// - The average, (sum + total / 2) / total with total the source's pixels, is a multiplication
//   by m = ceil(2^64 / total) keeping the high 64 bits: m x total = 2^64 + e with e < total, so
//   the product is n / total + n x e / (total x 2^64), and for n < 256 x total and total up to
//   2^28 the second term is below 1 / total and the whole part stays that of n / total. A
//   larger source (or one of a single pixel) divides.
#include "ui/Image.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ui {

class AreaShrinker {
public:
    // Sources wider than this are refused by shrinkImage (see above).
    static constexpr int maximumSourceWidth = 1 << 24;

    // `output` is clamped to 1 ... the source's side on each axis.
    AreaShrinker(PixelSize source, PixelSize output);

    // The next row of the source: premultiplied ARGB32, as Image holds them.
    void addRow(const std::uint32_t* argb);

    bool complete() const { return m_outputRow == m_output.height; }
    PixelSize outputSize() const { return m_output; }
    // The output, row by row; rows not yet finished are transparent.
    std::vector<std::uint32_t> takePixels();

private:
    // Blue and red, green and alpha: two channels a word, the first in the low half.
    struct Sums {
        std::uint64_t blueRed;
        std::uint64_t greenAlpha;
    };
    // Where an output pixel ends along the row: the source pixel the end falls in and how many
    // units of it lie before the end (0 at the row's end, where the pixel is past the row).
    struct Boundary {
        std::uint32_t pixel;
        std::uint32_t before;
    };

    template<bool longRuns>
    void sumRow(const std::uint32_t* argb);
    // This row's share of the output row being filled (`first`); with `finish`, the output row
    // is then written and the next one starts with the rest (`second`).
    template<bool twoChannelsAWord, bool finish>
    void addRowSums(std::uint64_t first, std::uint64_t second);
    std::uint32_t average(std::uint64_t sum) const;

    PixelSize m_source;
    PixelSize m_output;
    std::vector<Boundary> m_boundaries;
    std::vector<Sums> m_rowSums;
    bool m_longRuns { false };
    // The output row being filled: one Sums an output pixel when two channels fit a word, else
    // one word a channel (blue, red, green, alpha).
    std::vector<std::uint64_t> m_outputSums;
    bool m_twoChannelsAWord { true };
    std::uint64_t m_total { 0 };
    std::uint64_t m_reciprocal { 0 };
    std::vector<std::uint32_t> m_rowPixels;
    std::vector<std::uint32_t> m_pixels;
    int m_sourceRow { 0 };
    int m_outputRow { 0 };
};

// The image shrunk to `output` pixels (at `scale`), or null when `output` is larger than the
// image on either axis or has no area, or the image is wider than the shrinker takes.
std::shared_ptr<Image> shrinkImage(const Image&, PixelSize output, double scale);

} // namespace ui
