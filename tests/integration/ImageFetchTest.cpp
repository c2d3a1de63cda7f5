// The bounded image fetch against a local server with the desktop decoder: a small image is
// read and decoded; an image that declares a huge size (tiny on the wire, gigabytes decoded), a
// body above the cap, a body declared above the cap and an answer that never ends are all given
// up quickly.
#include "gtk/PixbufImageDecoder.h"
#include "support/LocalHttpServer.h"
#include "support/Png.h"
#include "ui/ImageFetch.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Status = ui::ImageFetchResult::Status;
using testsupport::bilevelPng;

class ImageFetchHttp : public testing::Test {
protected:
    // The decoder of the process is put back: the tests after these in the same process may be
    // decoding with the one the desktop backend installed.
    void SetUp() override { m_kept = ui::ImageDecoder::install(std::make_shared<gtkbackend::PixbufImageDecoder>()); }
    void TearDown() override { ui::ImageDecoder::install(std::move(m_kept)); }

private:
    std::shared_ptr<ui::ImageDecoder> m_kept;
};

TEST_F(ImageFetchHttp, ReadsWithinItsBounds)
{
    testsupport::LocalHttpServer server;
    server.setResponse("/small.png", testsupport::HttpResponse(bilevelPng(3, 2), 200, "image/png"));
    server.setResponse("/huge.png", testsupport::HttpResponse(bilevelPng(30000, 30000), 200, "image/png"));
    server.setResponse("/big.png", testsupport::HttpResponse(bilevelPng(40, 40) + std::string(1200000, '\0'), 200, "image/png"));
    // Declares a gigabyte and then sends nothing past a small image: refused on the declaration,
    // not after the time-out.
    server.setResponse("/claims-huge.png", testsupport::HttpResponse(bilevelPng(3, 2), 200, "image/png").declaringLength(1ull << 30));
    server.setResponse("/text", testsupport::HttpResponse("no image here", 200, "text/plain"));
    server.setResponse("/missing.png", testsupport::HttpResponse("gone", 404, "text/plain"));
    server.setResponse("/never.png", testsupport::HttpResponse().withoutAnswer());

    struct Case {
        const char* path;
        Status expected;
    };
    const Case cases[] = {
        { "/small.png", Status::Fetched },
        { "/huge.png", Status::TooManyPixels },
        { "/big.png", Status::TooLarge },
        { "/claims-huge.png", Status::TooLarge },
        { "/text", Status::NotAnImage },
        { "/missing.png", Status::Failed },
        { "/never.png", Status::TimedOut },
    };
    for (auto& c : cases) {
        auto result = ui::ImageFetch::fetch(server.url(c.path), { .maximumBytes = 1 << 20, .timeout = 1, .drawnSize = {} });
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
