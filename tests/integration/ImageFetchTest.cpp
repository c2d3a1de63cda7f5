// The bounded image fetch against a local server with the desktop decoder: a small image is
// read and decoded; an image that declares a huge size (tiny on the wire, gigabytes decoded), a
// body above the cap and an answer that never ends are all given up quickly.
#include "gtk/PixbufImageDecoder.h"
#include "support/LocalHttpServer.h"
#include "ui/ImageFetch.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Status = ui::ImageFetchResult::Status;

void appendChunk(std::string& png, const char* type, const Bytes& payload)
{
    auto be32 = [&](std::uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            png.push_back(static_cast<char>(value >> shift));
    };
    be32(static_cast<std::uint32_t>(payload.size()));
    std::string body(type);
    body.append(payload.begin(), payload.end());
    png += body;
    be32(static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// A complete black-and-white PNG (one bit a pixel): a 30000 x 30000 one is some 100 KB.
std::string bilevelPng(std::uint32_t width, std::uint32_t height)
{
    std::string png("\x89PNG\r\n\x1a\n", 8);
    Bytes header;
    for (std::uint32_t value : { width, height })
        for (int shift = 24; shift >= 0; shift -= 8)
            header.push_back(static_cast<std::uint8_t>(value >> shift));
    header.insert(header.end(), { 1, 0, 0, 0, 0 });
    appendChunk(png, "IHDR", header);

    z_stream stream {};
    deflateInit(&stream, Z_BEST_COMPRESSION);
    Bytes row(1 + (width + 7) / 8, 0), compressed(1 << 16), idat;
    for (std::uint32_t y = 0; y < height; ++y) {
        stream.next_in = row.data();
        stream.avail_in = static_cast<uInt>(row.size());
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

class ImageFetchHttp : public testing::Test {
protected:
    void SetUp() override { ui::ImageDecoder::install(std::make_shared<gtkbackend::PixbufImageDecoder>()); }
    void TearDown() override { ui::ImageDecoder::install(nullptr); }
};

TEST_F(ImageFetchHttp, ReadsWithinItsBounds)
{
    testsupport::LocalHttpServer server;
    server.setResponse("/small.png", testsupport::HttpResponse(bilevelPng(3, 2), 200, "image/png"));
    server.setResponse("/huge.png", testsupport::HttpResponse(bilevelPng(30000, 30000), 200, "image/png"));
    server.setResponse("/big.png", testsupport::HttpResponse(bilevelPng(4000, 4000) + std::string(300000, '\0'), 200, "image/png"));
    server.setResponse("/text", testsupport::HttpResponse("no image here", 200, "text/plain"));
    server.setResponse("/missing.png", testsupport::HttpResponse("gone", 404, "text/plain"));
    server.setResponse("/never.png", testsupport::HttpResponse().withoutAnswer());

    struct Case { const char* path; Status expected; };
    const Case cases[] = {
        { "/small.png", Status::Fetched },
        { "/huge.png", Status::TooManyPixels },
        { "/big.png", Status::TooLarge },
        { "/text", Status::NotAnImage },
        { "/missing.png", Status::Failed },
        { "/never.png", Status::TimedOut },
    };
    for (auto& c : cases) {
        auto result = ui::ImageFetch::fetch(server.url(c.path), { .maximumBytes = 256 * 1024, .timeout = 1 });
        EXPECT_EQ(result.status, c.expected) << c.path << ": " << result.message;
        if (c.expected == Status::Fetched) {
            ASSERT_TRUE(result.image);
            EXPECT_EQ(result.image->pixelWidth(), 3);
            EXPECT_EQ(result.image->pixels()[0], 0xff000000u);
        }
    }
    server.stop();
}

// The decoder itself stops at the declared size, whatever format declares it, so even a caller
// that skips the header check never has gigabytes decoded.
TEST_F(ImageFetchHttp, DecoderGivesUpAtTheDeclaredSize)
{
    gtkbackend::PixbufImageDecoder decoder;
    auto huge = bilevelPng(30000, 30000);
    Bytes bytes(huge.begin(), huge.end());
    EXPECT_EQ(decoder.declaredPixelSize(bytes), (ui::PixelSize { 30000, 30000 }));
    EXPECT_FALSE(decoder.decode(bytes, 1));
    // A format the header check does not read: the decoder still sees the declared size.
    const std::string pnm = "P4\n20000 20000\n" + std::string(64, '\0');
    Bytes pnmBytes(pnm.begin(), pnm.end());
    EXPECT_FALSE(ui::ImageDecoder::standardLimits().allows(20000, 20000));
    EXPECT_FALSE(decoder.decode(pnmBytes, 1));
    auto small = bilevelPng(5, 5);
    EXPECT_TRUE(decoder.decode(Bytes(small.begin(), small.end()), 1));
}

} // namespace
