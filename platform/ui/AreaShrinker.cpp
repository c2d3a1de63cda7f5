/*
 * Shrinks ARGB pixels with an exact area filter. Each output pixel is the rounded mean of the
 * source area it covers, and edge pixels count by the share of them that lies inside. The
 * constructor fixes the column boundaries in scaled units. addRow takes source rows from top to
 * bottom: sumRow turns a row into weighted sums per output column, and addRowSums splits those
 * sums between the current and the next output row, finishing an output row when its lower edge is
 * reached. takePixels hands over the result, and shrinkImage runs the whole pass over an Image.
 */
#include "ui/AreaShrinker.h"

#include <algorithm>

namespace ui {

namespace {

    constexpr std::uint64_t lowHalf = 0xFFFFFFFFu;

    // Two channels 16 bits apart (as in `pixel & 0x00FF00FF`, or their sums) put 32 bits apart.
    inline std::uint64_t spread(std::uint32_t pair)
    {
        // For example, 0x00AB00CD becomes 0x000000AB000000CD, so each channel gets 32 bits of room
        // to add into.
        return (pair & 0xFFFFu) | (std::uint64_t(pair >> 16) << 32);
    }

} // namespace

AreaShrinker::AreaShrinker(PixelSize source, PixelSize output)
    : m_source(source)
    , m_output { std::clamp(output.width, 1, std::max(source.width, 1)), std::clamp(output.height, 1, std::max(source.height, 1)) }
    , m_boundaries(static_cast<size_t>(m_output.width))
    , m_rowSums(static_cast<size_t>(m_output.width))
    , m_rowPixels(static_cast<size_t>(m_output.width))
{
    // Filled row by row as the output rows are finished, never cleared first.
    m_pixels.reserve(static_cast<size_t>(m_output.width) * static_cast<size_t>(m_output.height));
    const std::uint64_t in = static_cast<std::uint64_t>(std::max(source.width, 0)), out = static_cast<std::uint64_t>(m_output.width);
    // Here a source pixel is out units wide and an output pixel in units wide, so column o ends at
    // (o+1)*in. The boundary stores that pixel's index and how many of its units lie before the
    // edge. With in=5 and out=2, o=0 gives pixel 2 with 1 unit before, and o=1 gives pixel 5 with
    // 0 before.
    for (std::uint64_t o = 0; o < out; ++o) {
        const std::uint64_t end = (o + 1) * in;
        m_boundaries[o] = { static_cast<std::uint32_t>(end / out), static_cast<std::uint32_t>(end % out) };
    }
    // Between two boundaries lie at most in / out + 1 whole pixels, added 256 at a time.
    m_longRuns = in > 255 * out;
    // The weights on each axis add up to that axis's input size, so every output pixel's weights
    // total width*height.
    m_total = in * static_cast<std::uint64_t>(std::max(source.height, 0));
    // A channel sum is at most 255*m_total. When that fits in 32 bits, two channels can share one
    // 64-bit word.
    m_twoChannelsAWord = m_total <= lowHalf / 255;
    m_outputSums.assign(static_cast<size_t>(m_output.width) * (m_twoChannelsAWord ? 2 : 4), 0);
    // This is a reciprocal for multiply-high division. With m_total 1 the +1 would wrap to zero,
    // and the 2^28 cap bounds the products it is multiplied into.
    if (m_total >= 2 && m_total <= (std::uint64_t(1) << 28))
        m_reciprocal = ~std::uint64_t(0) / m_total + 1;
}

inline std::uint32_t AreaShrinker::average(std::uint64_t sum) const
{
    // Adding half the total makes the division round to nearest.
    const std::uint64_t n = sum + m_total / 2;
    if (m_reciprocal) [[likely]]
        return static_cast<std::uint32_t>((static_cast<unsigned __int128>(n) * m_reciprocal) >> 64);
    // Plain division is the fallback, and 0 is returned when there are no pixels.
    return m_total ? static_cast<std::uint32_t>(n / m_total) : 0;
}

template<bool longRuns>
void AreaShrinker::sumRow(const std::uint32_t* argb)
{
    const std::uint64_t out = static_cast<std::uint64_t>(m_output.width);
    const std::uint32_t last = static_cast<std::uint32_t>(m_source.width - 1);
    // The part of the pixel at the output pixel's start that lies before it, already counted
    // in the output pixel before.
    std::uint64_t beforeBlueRed = 0, beforeGreenAlpha = 0;
    std::uint32_t x = 0;
    for (size_t o = 0; o < m_rowSums.size(); ++o) {
        const Boundary end = m_boundaries[o];
        std::uint64_t blueRed = 0, greenAlpha = 0;
        do {
            // Adding 256 pixels at a time keeps each 16-bit lane at no more than 255*256=65280, so
            // it never carries into its neighbour.
            const std::uint32_t chunkEnd = longRuns ? std::min(end.pixel, x + 256) : end.pixel;
            std::uint32_t redBlue16 = 0, alphaGreen16 = 0;
            for (; x < chunkEnd; ++x) {
                // The low lane holds blue and the high lane red; the shifted word gives green
                // (low) and alpha (high).
                redBlue16 += argb[x] & 0x00FF00FFu;
                alphaGreen16 += (argb[x] >> 8) & 0x00FF00FFu;
            }
            blueRed += spread(redBlue16);
            greenAlpha += spread(alphaGreen16);
        } while (longRuns && x < end.pixel);
        // At the right edge, before is 0 and end.pixel equals the width. The index is clamped so
        // the row is not read past its end, and the zero weight drops the value anyway.
        const std::uint32_t pixel = argb[std::min(end.pixel, last)];
        const std::uint64_t partBlueRed = end.before * spread(pixel & 0x00FF00FFu);
        const std::uint64_t partGreenAlpha = end.before * spread((pixel >> 8) & 0x00FF00FFu);
        // Whole pixels weigh out, and the boundary pixel adds its before units. The share of the
        // starting pixel already counted in the previous column is then taken away. With in=5 and
        // out=2, column 1 sums pixels 2 to 4 times 2 and subtracts 1×pixel 2, which leaves weights
        // 1, 2 and 2.
        m_rowSums[o] = { out * blueRed + partBlueRed - beforeBlueRed, out * greenAlpha + partGreenAlpha - beforeGreenAlpha };
        beforeBlueRed = partBlueRed;
        beforeGreenAlpha = partGreenAlpha;
    }
}

template<bool twoChannelsAWord, bool finish>
void AreaShrinker::addRowSums(std::uint64_t first, std::uint64_t second)
{
    std::uint64_t* sums = m_outputSums.data();
    std::uint32_t* pixels = m_rowPixels.data();
    for (size_t o = 0; o < m_rowSums.size(); ++o) {
        const Sums row = m_rowSums[o];
        if constexpr (twoChannelsAWord) {
            std::uint64_t* pair = &sums[o * 2];
            const std::uint64_t blueRed = pair[0] + first * row.blueRed, greenAlpha = pair[1] + first * row.greenAlpha;
            if constexpr (finish) {
                // The high lanes give alpha and red, the low lanes green and blue.
                pixels[o] = (average(greenAlpha >> 32) << 24) | (average(blueRed >> 32) << 16) | (average(greenAlpha & lowHalf) << 8) | average(blueRed & lowHalf);
                // The sums restart with this row's remainder, which carries into the next output
                // row.
                pair[0] = second * row.blueRed;
                pair[1] = second * row.greenAlpha;
            } else {
                pair[0] = blueRed;
                pair[1] = greenAlpha;
            }
        } else {
            std::uint64_t* channels = &sums[o * 4];
            const std::uint64_t values[4] = { row.blueRed & lowHalf, row.blueRed >> 32, row.greenAlpha & lowHalf, row.greenAlpha >> 32 };
            for (int c = 0; c < 4; ++c)
                channels[c] += first * values[c];
            if constexpr (finish) {
                pixels[o] = (average(channels[3]) << 24) | (average(channels[1]) << 16) | (average(channels[2]) << 8) | average(channels[0]);
                for (int c = 0; c < 4; ++c)
                    channels[c] = second * values[c];
            }
        }
    }
}

void AreaShrinker::addRow(const std::uint32_t* argb)
{
    // Rows that arrive after the output is complete are ignored, as are rows of a zero-width
    // source.
    if (complete() || m_source.width < 1)
        return;
    if (m_longRuns)
        sumRow<true>(argb);
    else
        sumRow<false>(argb);
    // The same split down the columns: this row's share of the output row being filled, and
    // what is left of it to the next.
    const std::int64_t in = m_source.height, out = m_output.height;
    const std::int64_t start = std::int64_t(m_sourceRow) * out;
    const std::int64_t rowEnd = std::int64_t(m_outputRow + 1) * in;
    // first is how many units of this row fall in the current output row, and second is what is
    // left over. With height in=5 and out=2, source row 2 has start 4 and rowEnd 5, so first is 1
    // and second is 1.
    const std::uint64_t first = static_cast<std::uint64_t>(std::min(start + out, rowEnd) - start);
    const std::uint64_t second = static_cast<std::uint64_t>(out) - first;
    ++m_sourceRow;
    // Most rows lie inside one output row.
    if (start + out < rowEnd) {
        if (m_twoChannelsAWord)
            addRowSums<true, false>(first, second);
        else
            addRowSums<false, false>(first, second);
        return;
    }
    if (m_twoChannelsAWord)
        addRowSums<true, true>(first, second);
    else
        addRowSums<false, true>(first, second);
    m_pixels.insert(m_pixels.end(), m_rowPixels.begin(), m_rowPixels.end());
    ++m_outputRow;
}

std::vector<std::uint32_t> AreaShrinker::takePixels()
{
    // Output rows that were never finished come out as zero pixels.
    m_pixels.resize(static_cast<size_t>(m_output.width) * static_cast<size_t>(m_output.height));
    return std::move(m_pixels);
}

std::shared_ptr<Image> shrinkImage(const Image& image, PixelSize output, double scale)
{
    const int width = image.pixelWidth(), height = image.pixelHeight();
    // Only shrinking is done: an empty output, a larger one or a source wider than the limit gives
    // nullptr.
    if (output.width < 1 || output.height < 1 || output.width > width || output.height > height || width > AreaShrinker::maximumSourceWidth)
        return nullptr;
    const auto& pixels = image.pixels();
    // A pixel buffer shorter than width*height is refused.
    if (pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height))
        return nullptr;
    AreaShrinker shrinker({ width, height }, output);
    for (int y = 0; y < height; ++y)
        shrinker.addRow(&pixels[static_cast<size_t>(y) * static_cast<size_t>(width)]);
    // A scale that is not positive becomes 1.
    return std::make_shared<Image>(output.width, output.height, scale > 0 ? scale : 1, shrinker.takePixels());
}

} // namespace ui
