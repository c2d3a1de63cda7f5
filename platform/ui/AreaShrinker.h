#pragma once

// Shrinks a picture row by row by area averaging: each output pixel is the average of the area
// of the source it covers, taken over premultiplied values so that transparent pixels lend no
// colour. It holds the output and the sums of two output rows, so a reader can feed rows as it
// decodes them and the whole-size pixels never need to exist.
//
// On an axis of (source side x output side) units, source pixel x spans [x * out, (x + 1) * out)
// and output pixel o spans [o * in, (o + 1) * in): a source pixel's weight in an output pixel is
// the length of their overlap, so the weights of every output pixel add up to exactly in-width x
// in-height and nothing is rounded before the final division. The output is no larger than the
// source on either axis, so a source pixel lends to at most two output pixels along each.
#include "ui/Image.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ui {

class AreaShrinker {
public:
    // `output` is clamped to 1 ... the source's side on each axis.
    AreaShrinker(PixelSize source, PixelSize output);

    // The next row of the source: premultiplied ARGB32, as Image holds them.
    void addRow(const std::uint32_t* argb);

    bool complete() const { return m_outputRow == m_output.height; }
    PixelSize outputSize() const { return m_output; }
    std::vector<std::uint32_t> takePixels() { return std::move(m_pixels); }

private:
    void finishOutputRow();

    struct Column {
        std::uint32_t output; // the output column the source column starts in
        std::uint32_t weight; // its weight there; the rest goes to the next output column
    };
    PixelSize m_source;
    PixelSize m_output;
    std::vector<Column> m_columns;
    // The current source row shrunk along its width (one spare pixel at the end takes the
    // zero-weight share of the last column).
    std::vector<std::uint32_t> m_rowSums;
    std::vector<std::uint64_t> m_current;
    std::vector<std::uint64_t> m_next;
    std::vector<std::uint32_t> m_pixels;
    int m_sourceRow { 0 };
    int m_outputRow { 0 };
};

// The image shrunk to `output` pixels (at `scale`), or null when `output` is larger than the
// image on either axis or has no area.
std::shared_ptr<Image> shrinkImage(const Image&, PixelSize output, double scale);

} // namespace ui
