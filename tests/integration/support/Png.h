/*
 * Builds an in-memory PNG whose pixels are all zero: an IHDR, a single deflated IDAT and an empty
 * IEND. All rows are identical zero bytes, so they compress to very little.
 */
#pragma once

// PNG files made for tests: a complete black-and-white PNG (one bit a pixel), so an image of
// 30000 x 30000 pixels is some 100 KB on disk and gigabytes once decoded.
#include <cstdint>
#include <string>
#include <vector>
#include <zlib.h>

namespace testsupport {

inline std::string bilevelPng(std::uint32_t width, std::uint32_t height)
{
    // Writes the payload length in big-endian order, then the type and payload, then the CRC-32 of
    // type plus payload, as each PNG chunk requires.
    auto appendChunk = [](std::string& png, const char* type, const std::vector<std::uint8_t>& payload) {
        auto be32 = [&](std::uint32_t value) {
            for (int shift = 24; shift >= 0; shift -= 8)
                png.push_back(static_cast<char>(value >> shift));
        };
        be32(static_cast<std::uint32_t>(payload.size()));
        std::string body(type);
        body.append(payload.begin(), payload.end());
        png += body;
        be32(static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
    };
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::vector<std::uint8_t> header;
    for (std::uint32_t value : { width, height })
        for (int shift = 24; shift >= 0; shift -= 8)
            header.push_back(static_cast<std::uint8_t>(value >> shift));
    // Width and height are followed by bit depth 1, greyscale, and the default compression, filter
    // and interlace methods.
    header.insert(header.end(), { 1, 0, 0, 0, 0 });
    appendChunk(png, "IHDR", header);

    z_stream stream {};
    deflateInit(&stream, Z_BEST_SPEED);
    // Each row is one filter byte plus the pixels packed eight to a byte: a width of 30000 gives 1
    // + 3750 bytes.
    std::vector<std::uint8_t> row(1 + (width + 7) / 8, 0), compressed(1 << 16), idat;
    for (std::uint32_t y = 0; y < height; ++y) {
        stream.next_in = row.data();
        stream.avail_in = static_cast<uInt>(row.size());
        // Only the last row is deflated with Z_FINISH, which ends the zlib stream. The inner loop
        // drains the output again whenever the 64 KiB buffer fills.
        int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
        do {
            stream.next_out = compressed.data();
            stream.avail_out = static_cast<uInt>(compressed.size());
            deflate(&stream, flush);
            idat.insert(idat.end(), compressed.data(), compressed.data() + (compressed.size() - stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    appendChunk(png, "IDAT", idat);
    appendChunk(png, "IEND", {});
    return png;
}

} // namespace testsupport
