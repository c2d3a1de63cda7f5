// Images named by outside content: which addresses are read at all, data: addresses, the
// size limit checked from the header before any pixel is decoded, and what each answer of a
// server (scripted on the manual clock) makes of the fetch.
#include "base/HttpClient.h"
#include "common/CaseName.h"
#include "testing/ScriptedHttpTransport.h"
#include "testing/TestBackend.h"
#include "ui/Image.h"
#include "ui/ImageFetch.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

using Status = ui::ImageFetchResult::Status;
using Bytes = std::vector<std::uint8_t>;

// Copies each character of the text as one byte, with no terminating zero, so "hi" gives two
// bytes.
Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Counts decodes and makes a 1 x 1 image of anything that starts like a PNG, GIF, JPEG or BMP.
class CountingDecoder final : public ui::ImageDecoder {
public:
    // Counts every call, including the ones it refuses. Only the first byte is looked at: 0x89,
    // 'G', 0xFF or 'B' pass. Input shorter than two bytes, or starting with anything else, gives
    // nullptr. For example, "hello" starts with 'h', so it counts one decode and yields no image.
    std::shared_ptr<ui::Image> decode(const Bytes& data, double scale) override
    {
        ++decodes;
        if (data.size() < 2 || !(data[0] == 0x89 || data[0] == 'G' || data[0] == 0xFF || data[0] == 'B'))
            return nullptr;
        // The image is always 1 x 1 whatever the header declares, so these tests check the size
        // gate and the routing, not real pixel decoding.
        return std::make_shared<ui::Image>(1, 1, scale, std::vector<std::uint32_t> { 0 });
    }
    // Starts at zero for each test, because every test installs a fresh decoder.
    int decodes { 0 };
};

// Lays out the signature, the header chunk's length 13 and its tag, then the width and the height.
// Nine filler bytes end the chunk. There is no pixel data, so only the declared size can be read
// from it: 33 bytes in all.
Bytes pngHeader(std::uint32_t width, std::uint32_t height)
{
    Bytes data = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R' };
    // Big-endian, high byte first: 640 becomes 00 00 02 80.
    for (std::uint32_t value : { width, height })
        for (int shift = 24; shift >= 0; shift -= 8)
            data.push_back(static_cast<std::uint8_t>(value >> shift));
    data.insert(data.end(), { 1, 0, 0, 0, 0, 0, 0, 0, 0 });
    return data;
}

// Writes "GIF89a", then the width and height as little-endian 16-bit values (10 becomes 0A 00),
// then three zero bytes. Each side is cut to 16 bits, so 65535 is the largest side a GIF can
// declare.
Bytes gifHeader(int width, int height)
{
    Bytes data = bytesOf("GIF89a");
    data.insert(data.end(), { std::uint8_t(width), std::uint8_t(width >> 8), std::uint8_t(height), std::uint8_t(height >> 8), 0, 0, 0 });
    return data;
}

// Sides are big-endian 16-bit values with the height before the width: 300 becomes 01 2C. The APP0
// length of 4 counts its own two length bytes plus 'J','F', so a reader must skip by that length
// to reach the frame marker.
Bytes jpegHeader(int width, int height)
{
    // SOI, an APP0 segment to skip, then a baseline start-of-frame.
    Bytes data = { 0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 'J', 'F', 0xFF, 0xC0, 0x00, 0x0B, 8,
        std::uint8_t(height >> 8), std::uint8_t(height), std::uint8_t(width >> 8), std::uint8_t(width), 1, 1, 0x11, 0 };
    return data;
}

// Thirty zero bytes with "BM", the width at offset 18 and the height at offset 22, each as
// little-endian signed 32-bit values. A height of -50 is stored as CE FF FF FF and marks bottom-up
// rows. The expected declared size takes its magnitude, 50.
Bytes bmpHeader(std::int32_t width, std::int32_t height)
{
    Bytes data(30, 0);
    data[0] = 'B';
    data[1] = 'M';
    for (int i = 0; i < 4; ++i) {
        data[18 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(width) >> (8 * i));
        data[22 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(height) >> (8 * i));
    }
    return data;
}

// One header and what the size gate must make of it.
struct SizeCase {
    const char* name;
    Bytes data;
    // What declaredPixelSize must return; nullopt when the format is not recognised.
    std::optional<ui::PixelSize> declared;
    // True when imageWithData must give nothing and never call the decoder.
    bool refused;
};

class DeclaredImageSize : public testing::TestWithParam<SizeCase> { };

TEST_P(DeclaredImageSize, IsCheckedBeforeDecoding)
{
    auto decoder = std::make_shared<CountingDecoder>();
    // The decoder is installed globally. Only non-fatal checks come before the reset at the end,
    // so the reset runs even when one of them fails.
    ui::ImageDecoder::install(decoder);
    EXPECT_EQ(decoder->declaredPixelSize(GetParam().data), GetParam().declared);
    auto image = ui::Image::imageWithData(GetParam().data);
    // A refused image never reaches the decoder; a GIF never does (the GIF reader decodes its
    // first frame, and no other).
    const bool gif = GetParam().data.front() == 'G';
    // Reads as (refused || gif) ? 0 : 1.
    EXPECT_EQ(decoder->decodes, GetParam().refused || gif ? 0 : 1);
    if (GetParam().refused) {
        EXPECT_FALSE(image);
    }
    ui::ImageDecoder::install(nullptr);
}

// The cases pin the limits. 8192 on one side passes and 8193 is refused. 8192 x 4096 = 33,554,432
// pixels passes, while 7000 x 7000 = 49,000,000 is refused although both sides are under 8192. A
// PNG side of 0xFFFFFFFF is reported as 2147483647. Plain text gets no declared size and goes to
// the decoder.
INSTANTIATE_TEST_SUITE_P(Headers, DeclaredImageSize, testing::Values(SizeCase { "SmallPng", pngHeader(640, 480), ui::PixelSize { 640, 480 }, false }, SizeCase { "PngAtTheSideLimit", pngHeader(8192, 4096), ui::PixelSize { 8192, 4096 }, false }, SizeCase { "PngWiderThanTheLimit", pngHeader(8193, 1), ui::PixelSize { 8193, 1 }, true }, SizeCase { "PngOfTooManyPixels", pngHeader(7000, 7000), ui::PixelSize { 7000, 7000 }, true }, SizeCase { "HugePng", pngHeader(30000, 30000), ui::PixelSize { 30000, 30000 }, true }, SizeCase { "PngSideBeyondInt", pngHeader(0xFFFFFFFFu, 1), ui::PixelSize { 2147483647, 1 }, true }, SizeCase { "SmallGif", gifHeader(10, 20), ui::PixelSize { 10, 20 }, false }, SizeCase { "HugeGif", gifHeader(65535, 65535), ui::PixelSize { 65535, 65535 }, true }, SizeCase { "SmallJpeg", jpegHeader(300, 200), ui::PixelSize { 300, 200 }, false }, SizeCase { "HugeJpeg", jpegHeader(60000, 60000), ui::PixelSize { 60000, 60000 }, true }, SizeCase { "BottomUpBmp", bmpHeader(100, -50), ui::PixelSize { 100, 50 }, false }, SizeCase { "HugeBmp", bmpHeader(30000, 30000), ui::PixelSize { 30000, 30000 }, true }, SizeCase { "UnknownFormatIsLeftToTheDecoder", bytesOf("plain text"), std::nullopt, false }), testsupport::CaseName());

// One data: address and what decodeDataURL must return.
struct DataCase {
    const char* name;
    std::string address;
    // nullopt means the address must be refused.
    std::optional<std::string> expected;
    // Cap on the decoded bytes, not on the length of the address.
    size_t maximumBytes { 1024 };
};

class DataAddress : public testing::TestWithParam<DataCase> { };

TEST_P(DataAddress, Decodes)
{
    auto bytes = base::HttpClient::decodeDataURL(GetParam().address, GetParam().maximumBytes);
    // Presence is asserted first so that a refused address is never dereferenced below.
    ASSERT_EQ(bytes.has_value(), GetParam().expected.has_value());
    if (bytes) {
        EXPECT_EQ(std::string(bytes->begin(), bytes->end()), *GetParam().expected);
    }
}

// The cases show these rules. Padding is optional. Percent escapes are undone before base64, so
// the escaped case must match the first one. Spaces are skipped. The scheme and ";base64" match in
// any case. A bad escape such as %zz is kept as written in the plain form. A lone trailing base64
// character, or data after padding, is refused. The cap counts decoded bytes, so five bytes of
// "hello" exceed a cap of 4.
INSTANTIATE_TEST_SUITE_P(Addresses, DataAddress, testing::Values(DataCase { "Base64", "data:image/png;base64,aGVsbG8=", "hello" }, DataCase { "Base64WithoutPadding", "data:;base64,aGk", "hi" }, DataCase { "Base64PercentEncoded", "data:;base64,aGVs%62G8%3D", "hello" }, DataCase { "Base64WithSpaces", "data:;base64,aGVs bG8=", "hello" }, DataCase { "SchemeInCapitals", "DATA:text/plain;BASE64,aGk=", "hi" }, DataCase { "PercentEncoded", "data:text/plain,a%20b%zz", "a b%zz" }, DataCase { "Empty", "data:,", "" }, DataCase { "NoComma", "data:image/png;base64", std::nullopt }, DataCase { "BadBase64", "data:;base64,a*bc", std::nullopt }, DataCase { "DataAfterPadding", "data:;base64,aGk=aGk=", std::nullopt }, DataCase { "DanglingBase64", "data:;base64,aGVsb", std::nullopt }, DataCase { "PlainAboveTheCap", "data:,hello", std::nullopt, 4 }, DataCase { "Base64AboveTheCap", "data:;base64,aGVsbG8=", std::nullopt, 4 }, DataCase { "NotData", "http://127.0.0.1/x.png", std::nullopt }), testsupport::CaseName());

// Escapes every byte as '%' and two upper-case hex digits (0x89 becomes "%89"), so binary headers
// pass through the plain, non-base64 form. The 33-byte PNG header gives 15 + 99 = 114 characters.
std::string dataAddressOf(const Bytes& bytes)
{
    std::string address = "data:image/png,";
    static const char hex[] = "0123456789ABCDEF";
    for (auto byte : bytes) {
        address += '%';
        address += hex[byte >> 4];
        address += hex[byte & 15];
    }
    return address;
}

struct FetchCase {
    const char* name;
    std::string address;
    Status expected;
    // How many times the decoder must have run when the fetch returns.
    int decodes;
};

class ImageFetchAddress : public testing::TestWithParam<FetchCase> { };

// Addresses that need no server: nothing but data: is read here, and no file is ever opened
// (a read of /dev/zero would never end).
TEST_P(ImageFetchAddress, ReadsOnlyWhatItMay)
{
    auto decoder = std::make_shared<CountingDecoder>();
    ui::ImageDecoder::install(decoder);
    // The overload without a callback returns at once. With maximumBytes at 4096, the 5000-byte
    // data: case is over the cap and is expected to come back UnsupportedAddress.
    auto result = ui::ImageFetch::fetch(GetParam().address, { .maximumBytes = 4096, .timeout = 1, .drawnSize = {} });
    EXPECT_EQ(result.status, GetParam().expected) << result.message;
    // An image is present exactly when the status is Fetched.
    EXPECT_EQ(result.image != nullptr, GetParam().expected == Status::Fetched);
    EXPECT_EQ(decoder->decodes, GetParam().decodes);
    ui::ImageDecoder::install(nullptr);
}

// A huge PNG is refused from its header with no decode, while text is decoded once and found
// NotAnImage. Every other scheme, a scheme-less path and the empty string are refused with no
// decode, and "FILE:" shows the scheme is matched in any case.
INSTANTIATE_TEST_SUITE_P(Addresses, ImageFetchAddress, testing::Values(FetchCase { "DataImage", dataAddressOf(pngHeader(4, 4)), Status::Fetched, 1 }, FetchCase { "DataHugeImage", dataAddressOf(pngHeader(30000, 30000)), Status::TooManyPixels, 0 }, FetchCase { "DataNoImage", "data:text/plain,hello", Status::NotAnImage, 1 }, FetchCase { "DataAboveTheCap", "data:," + std::string(5000, 'x'), Status::UnsupportedAddress, 0 }, FetchCase { "FileDevZero", "file:///dev/zero", Status::UnsupportedAddress, 0 }, FetchCase { "FileInCapitals", "FILE:///etc/passwd", Status::UnsupportedAddress, 0 }, FetchCase { "PathWithoutScheme", "/dev/zero", Status::UnsupportedAddress, 0 }, FetchCase { "Ftp", "ftp://127.0.0.1/a.png", Status::UnsupportedAddress, 0 }, FetchCase { "Script", "javascript:alert(1)", Status::UnsupportedAddress, 0 }, FetchCase { "Blob", "blob:http://127.0.0.1/1234", Status::UnsupportedAddress, 0 }, FetchCase { "Empty", "", Status::UnsupportedAddress, 0 }), testsupport::CaseName());

struct ServerCase {
    const char* name;
    testbackend::HttpReply reply;
    Status expected;
};

class ImageFetchFromServer : public testing::TestWithParam<ServerCase> { };

// The transfer and the decoding on workers, the completion on the main queue; a server that
// never answers ends in the fetch's own time-out on the manual clock.
TEST_P(ImageFetchFromServer, ReportsEachAnswer)
{
    // The default backends bring a loop on a manual clock, and the scripted transport answers from
    // the script instead of the network.
    auto loop = testbackend::installDefaults();
    auto http = testbackend::ScriptedHttpTransport::install();
    auto decoder = std::make_shared<CountingDecoder>();
    ui::ImageDecoder::install(decoder);
    const std::string address = "https://images.test/a.png";
    // The reply must be scripted before the fetch asks for it.
    http->script(address, GetParam().reply);
    std::optional<ui::ImageFetchResult> result;
    ui::ImageFetch::fetch(address, [&](ui::ImageFetchResult fetched) { result = std::move(fetched); }, { .maximumBytes = 4096, .timeout = 10, .drawnSize = {} });
    // Nothing is reported during the call itself; the completion waits for the loop.
    EXPECT_FALSE(result);
    // Runs the queued worker and main-queue jobs; every answer except silence finishes here.
    loop->runPending();
    // A server that never answers is given up at the time-out, on the clock.
    if (!result)
        loop->advance(10);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, GetParam().expected) << result->message;
    EXPECT_EQ(result->image != nullptr, GetParam().expected == Status::Fetched);
    // at(0) throws if no request was made, so this also proves one went out, carrying the caller's
    // time-out and body cap.
    EXPECT_EQ(http->requests().at(0).timeout, 10);
    EXPECT_EQ(http->requests().at(0).maximumBodySize, 4096u);
    ui::ImageDecoder::install(nullptr);
}

std::string text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The content type is ignored: a PNG sent as text/plain is fetched. A 404 and a network error both
// give Failed. A 5000-byte body over the 4096 cap gives TooLarge here, whereas an over-cap data:
// address gives UnsupportedAddress. Silence gives TimedOut.
INSTANTIATE_TEST_SUITE_P(Answers, ImageFetchFromServer, testing::Values(ServerCase { "Image", testbackend::HttpReply::text(text(pngHeader(4, 4)), "image/png"), Status::Fetched }, ServerCase { "ImageServedAsText", testbackend::HttpReply::text(text(pngHeader(4, 4)), "text/plain"), Status::Fetched }, ServerCase { "HugeImage", testbackend::HttpReply::text(text(pngHeader(30000, 30000)), "image/png"), Status::TooManyPixels }, ServerCase { "NoImage", testbackend::HttpReply::text("hello", "text/html"), Status::NotAnImage }, ServerCase { "NotFound", testbackend::HttpReply::text("gone", "text/html", 404), Status::Failed }, ServerCase { "Unreachable", testbackend::HttpReply::failure(base::HTTPError::Kind::Network), Status::Failed }, ServerCase { "AboveTheCap", testbackend::HttpReply::text(std::string(5000, 'x'), "image/png"), Status::TooLarge }, ServerCase { "NoAnswer", testbackend::HttpReply::silence(), Status::TimedOut }), testsupport::CaseName());

} // namespace
