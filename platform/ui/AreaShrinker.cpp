#include "ui/AreaShrinker.h"

#include <algorithm>

namespace ui {

AreaShrinker::AreaShrinker(PixelSize source, PixelSize output)
    : m_source(source)
    , m_output { std::clamp(output.width, 1, std::max(source.width, 1)), std::clamp(output.height, 1, std::max(source.height, 1)) }
    , m_columns(static_cast<size_t>(std::max(source.width, 0)))
    , m_rowSums(static_cast<size_t>(m_output.width + 1) * 4)
    , m_current(m_rowSums.size())
    , m_next(m_rowSums.size())
    , m_pixels(static_cast<size_t>(m_output.width) * static_cast<size_t>(m_output.height))
{
    const std::int64_t in = source.width, out = m_output.width;
    for (std::int64_t x = 0; x < in; ++x) {
        const std::int64_t start = x * out;
        const std::int64_t column = start / in;
        m_columns[static_cast<size_t>(x)] = { static_cast<std::uint32_t>(column),
            static_cast<std::uint32_t>(std::min(start + out, (column + 1) * in) - start) };
    }
}

void AreaShrinker::addRow(const std::uint32_t* argb)
{
    if (complete())
        return;
    std::fill(m_rowSums.begin(), m_rowSums.end(), 0);
    // A source pixel is as many units wide as the output is pixels.
    const std::uint32_t outputWidth = static_cast<std::uint32_t>(m_output.width);
    for (size_t x = 0; x < m_columns.size(); ++x) {
        const std::uint32_t pixel = argb[x];
        // In the order the output is put together: red, green, blue, alpha.
        const std::uint32_t p[4] = { (pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF, pixel >> 24 };
        const auto [column, first] = m_columns[x];
        const std::uint32_t second = outputWidth - first;
        std::uint32_t* sums = &m_rowSums[column * 4];
        for (int c = 0; c < 4; ++c)
            sums[c] += first * p[c];
        // Most pixels lie inside one output pixel.
        if (second) {
            for (int c = 0; c < 4; ++c)
                sums[c + 4] += second * p[c];
        }
    }
    // The same split along the other axis: this row's share of the output row being filled,
    // and what is left of it to the next.
    const std::int64_t in = m_source.height, out = m_output.height;
    const std::int64_t start = std::int64_t(m_sourceRow) * out;
    const std::int64_t rowEnd = std::int64_t(m_outputRow + 1) * in;
    const std::uint64_t first = static_cast<std::uint64_t>(std::min(start + out, rowEnd) - start);
    const std::uint64_t second = static_cast<std::uint64_t>(out) - first;
    const size_t sums = static_cast<size_t>(outputWidth) * 4;
    for (size_t i = 0; i < sums; ++i)
        m_current[i] += first * m_rowSums[i];
    // Most rows lie inside one output row.
    if (second) {
        for (size_t i = 0; i < sums; ++i)
            m_next[i] += second * m_rowSums[i];
    }
    ++m_sourceRow;
    if (start + out >= rowEnd)
        finishOutputRow();
}

void AreaShrinker::finishOutputRow()
{
    const std::uint64_t total = std::uint64_t(m_source.width) * std::uint64_t(m_source.height);
    auto average = [total](std::uint64_t sum) { return static_cast<std::uint32_t>((sum + total / 2) / total); };
    std::uint32_t* out = &m_pixels[static_cast<size_t>(m_outputRow) * static_cast<size_t>(m_output.width)];
    for (int x = 0; x < m_output.width; ++x) {
        const std::uint64_t* sums = &m_current[static_cast<size_t>(x) * 4];
        out[x] = (average(sums[3]) << 24) | (average(sums[0]) << 16) | (average(sums[1]) << 8) | average(sums[2]);
    }
    std::swap(m_current, m_next);
    std::fill(m_next.begin(), m_next.end(), 0);
    ++m_outputRow;
}

std::shared_ptr<Image> shrinkImage(const Image& image, PixelSize output, double scale)
{
    const int width = image.pixelWidth(), height = image.pixelHeight();
    if (output.width < 1 || output.height < 1 || output.width > width || output.height > height)
        return nullptr;
    const auto& pixels = image.pixels();
    if (pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height))
        return nullptr;
    AreaShrinker shrinker({ width, height }, output);
    for (int y = 0; y < height; ++y)
        shrinker.addRow(&pixels[static_cast<size_t>(y) * static_cast<size_t>(width)]);
    return std::make_shared<Image>(output.width, output.height, scale > 0 ? scale : 1, shrinker.takePixels());
}

} // namespace ui
