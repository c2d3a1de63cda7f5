// The packed form of the configuration (reading and writing steps) and the device test.
#include "config/KXConfig.h"
#include "common/CaseName.h"
#include "config/KXTools.h"
#include "ui/Application.h"
#include "ui/Device.h"
#include "ui/Window.h"

#include <gtest/gtest.h>
#include <random>
#include <set>
#include <string>
#include <vector>

using base::Json;

namespace {

// Copies the string's bytes unchanged, so UTF-8 text goes into the hex writer byte for byte.
std::vector<unsigned char> bytesOf(const std::string& text)
{
    return { text.begin(), text.end() };
}

// The reading steps in the configuration reader's order.
std::optional<Json> readPacked(const std::optional<std::string>& packed)
{
    // An empty result at any step carries through. dealWithIndexString turns a missing input into
    // empty text, and dictionaryWithJsonString gives nothing for a missing or empty string, as the
    // reading cases below expect.
    return KXTools::dictionaryWithJsonString(KXTools::stringFromHexString(KXTools::dealWithIndexString(packed)));
}

// A packed text with a different filler at every place, which the reader must ignore just the
// same as one repeated filler.
std::string packWithVaryingFillers(const std::string& text, std::mt19937& random)
{
    // Builds the same layout as dealWithString: a filler goes before each hex digit whose index is
    // a positive multiple of 3, so none trails the last group. For hex "616263" the result is
    // "616", one drawn character, then "263". The fillers land at output indexes 3, 7, 11 and so
    // on, the places dealWithIndexString drops.
    std::string hex = KXTools::hexStringWithData(bytesOf(text));
    static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // The alphabet has 62 characters, so 0..61 covers each of them and never reaches the
    // terminating zero of the array.
    std::uniform_int_distribution<int> pick(0, 61);
    std::string out;
    for (size_t i = 0; i < hex.size(); ++i) {
        if (i > 0 && i % 3 == 0)
            out += alphabet[pick(random)];
        out += hex[i];
    }
    return out;
}

std::string randomText(std::mt19937& random)
{
    // The pieces mix JSON delimiters, quote and backslash, control characters, multi-byte UTF-8
    // (including four-byte emoji and a joined emoji sequence) and the line separator U+2028. The
    // hex packing and the JSON escaping therefore both get non-ASCII and escaped input.
    static const char* pieces[] = { "a", "Z", "0", " ", "\"", "\\", "/", "\n", "\t", "\x01", "中", "文", "字", "ひ", "한",
        "😀", "🚀", "👨‍👩‍👧", "é", "ß", "\u2028", "{", "}", "[", "]", ":", "," };
    // A length of 0 is possible, so empty strings appear both as values and as object keys.
    std::uniform_int_distribution<size_t> length(0, 12);
    std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1);
    std::string text;
    for (size_t n = length(random); n > 0; --n)
        text += pieces[pick(random)];
    return text;
}

Json randomValue(std::mt19937& random, int depth)
{
    // From depth 3 on only the five scalar kinds can be drawn, which bounds the nesting; kind 5
    // adds an array and kind 6 reaches the default branch and adds an object.
    std::uniform_int_distribution<int> kind(0, depth > 2 ? 4 : 6);
    switch (kind(random)) {
    case 0:
        return randomText(random);
    case 1:
        return std::uniform_int_distribution<int>(-100000, 100000)(random);
    case 2:
        return std::uniform_int_distribution<int>(0, 1)(random) == 1;
    case 3:
        return nullptr;
    case 4:
        return std::uniform_real_distribution<double>(-1e6, 1e6)(random);
    case 5: {
        Json array = Json::array();
        for (int n = std::uniform_int_distribution<int>(0, 4)(random); n > 0; --n)
            array.push_back(randomValue(random, depth + 1));
        return array;
    }
    default: {
        Json object = Json::object();
        for (int n = std::uniform_int_distribution<int>(0, 5)(random); n > 0; --n)
            object[randomText(random)] = randomValue(random, depth + 1);
        return object;
    }
    }
}

} // namespace

TEST(KXToolsPacked, RandomObjectsRoundTripWithAnyFillers)
{
    // A fixed seed makes every round, and so any failure, reproducible.
    std::mt19937 random(20261214);
    for (int round = 0; round < 300; ++round) {
        Json object = Json::object();
        for (int n = std::uniform_int_distribution<int>(0, 8)(random); n > 0; --n)
            object[randomText(random)] = randomValue(random, 0);
        for (bool pretty : { false, true }) {
            // Both the compact (-1) and the indented (2) dump are packed, so newlines and runs of
            // spaces inside the JSON text must also survive the hex round trip.
            std::string text = object.dump(pretty ? 2 : -1);
            SCOPED_TRACE(text);
            // One filler character is repeated at every filler place.
            std::string packed = KXTools::dealWithString(KXTools::hexStringWithData(bytesOf(text)), KXTools::randomStringWithLength(1));
            auto same = readPacked(packed);
            ASSERT_TRUE(same);
            EXPECT_EQ(*same, object);
            auto varied = readPacked(packWithVaryingFillers(text, random));
            ASSERT_TRUE(varied);
            EXPECT_EQ(*varied, object);
            // The random keys need not be configuration keys, so only that the packed text is
            // accepted is checked, not its contents.
            auto config = KXConfig::fromText(packed);
            ASSERT_TRUE(config);
        }
    }
}

TEST(KXToolsPacked, ThreeLettersWithEveryFiller)
{
    std::string alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // The alphabet includes hex digits such as 'a' to 'f' and '0' to '9', so the reader must drop
    // the filler by its position and not by which character it is.
    for (char filler : alphabet) {
        std::string packed = KXTools::dealWithString(KXTools::hexStringWithData(bytesOf("abc")), std::string(1, filler));
        // Six hex digits form two groups of three, so one filler sits between them and none after:
        // "616" + filler + "263".
        EXPECT_EQ(packed, std::string("616") + filler + "263");
        EXPECT_EQ(KXTools::stringFromHexString(KXTools::dealWithIndexString(packed)), "abc");
    }
}

TEST(KXToolsPacked, HexTextOfMultipleOfThreeEndsWithoutFiller)
{
    // "abc" has 6 hex digits, "abcdef" 12, "中" 6, "中文" 12.
    for (std::string text : { "abc", "abcdef", "中", "中文", "{\"a\":1}x" }) {
        std::string hex = KXTools::hexStringWithData(bytesOf(text));
        // Only hex lengths divisible by 3 are checked; the last text has 8 bytes, which is 16 hex
        // digits, and is skipped.
        if (hex.size() % 3 != 0)
            continue;
        std::string packed = KXTools::dealWithString(hex, "Q");
        // There is one filler between each pair of groups: 6 digits give 6 + 2 - 1 = 7 characters,
        // and 12 give 12 + 4 - 1 = 15.
        EXPECT_EQ(packed.size(), hex.size() + hex.size() / 3 - 1) << text;
        EXPECT_EQ(packed.back(), hex.back()) << text;
    }
}

TEST(KXToolsPacked, PlainJsonYieldsNothingFromTheReadingSteps)
{
    // Each of these texts begins with a hex pair that holds no hexadecimal digit. By the
    // StringFromHexString cases such a pair stores 0 and ends the text, so decoding gives empty
    // text and parsing gives nothing.
    for (std::string plain : { "{}", "{\"name\":\"x\"}", "  {\"a\": 1}", "\n{\"url\": \"http://127.0.0.1/\"}\n", "[1,2,3]", "\t[]" }) {
        SCOPED_TRACE(plain);
        EXPECT_FALSE(readPacked(plain));
    }
    // The same kind of plain JSON is still accepted by KXConfig::fromText, so the reader reads
    // plain text apart from the packed steps.
    auto config = KXConfig::fromText(std::string("{\"name\": \"plain\", \"guide\": 2}"));
    ASSERT_TRUE(config);
    EXPECT_EQ(config->appName(), "plain");
    EXPECT_EQ(config->guidePageCount(), 2);
}

TEST(KXToolsPacked, PackedTextWithTrailingNewlineStillReads)
{
    std::string packed = KXTools::dealWithString(KXTools::hexStringWithData(bytesOf("{\"name\":\"n\"}")), "k");
    // The packed text is 12 bytes, which is 24 hex digits plus 7 fillers, 31 characters in all.
    // The appended newline sits at index 31, and since 31 % 4 == 3 that is a filler place.
    auto config = KXConfig::fromText(packed + "\n");
    ASSERT_TRUE(config);
    EXPECT_EQ(config->appName(), "n");
}

// The file is read as UTF-8 text before the packed attempt: bytes that are no UTF-8 give no
// text, even where the reading steps would drop them (a filler place), so nothing is read.
TEST(KXToolsPacked, OnlyUTF8TextIsReadInThePackedForm)
{
    const std::string packed = KXTools::dealWithString(KXTools::hexStringWithData(bytesOf("{\"name\":\"n\"}")), "k");
    // Index 3 is the first filler place, so each case replaces only a character that the reading
    // steps would drop.
    ASSERT_EQ(packed[3], 'k');
    struct {
        const char* name;
        std::string filler;
        bool reads;
    } cases[] = {
        { "ascii filler", "z", true },
        { "non-ASCII filler, one character", "\xC3\xA9", true },
        { "lone continuation byte", "\x80", false },
        { "byte FF", "\xFF", false },
        { "cut two-byte sequence", "\xC3", false },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = packed;
        // The two-byte é still counts as one UTF-16 unit, so the characters after it keep their
        // indexes and it is dropped like 'z'. The other three fillers are not valid UTF-8, and for
        // them the case expects no configuration.
        text.replace(3, 1, c.filler);
        auto config = KXConfig::fromText(text);
        EXPECT_EQ(bool(config), c.reads);
        if (config) {
            EXPECT_EQ(config->appName(), "n");
        }
    }
}

TEST(KXToolsReading, DealWithIndexString)
{
    // The cases expect every character at an index with index % 4 == 3 to be dropped, that is at
    // 3, 7, 11 and on, and a missing input to give empty text; "abcdefgh" loses 'd' and 'h'.
    struct {
        std::optional<std::string> input;
        std::string expected;
    } cases[] = {
        { std::nullopt, "" },
        { "", "" },
        { "a", "a" },
        { "abc", "abc" },
        { "abcd", "abc" },
        { "abcdefgh", "abcefg" },
        { "abcdefghi", "abcefgi" },
        // Characters are UTF-16 units: the emoji takes indexes 0 and 1, so "b" at index 3 goes.
        { "😀ab", "😀a" },
        { "中文字x中", "中文字中" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(KXTools::dealWithIndexString(c.input), c.expected) << (c.input ? *c.input : "(none)");
}

TEST(KXToolsReading, StringFromHexString)
{
    // The cases expect hex to be read two characters at a time. A lone last character is ignored
    // ("616" gives "a"), a leading blank is skipped (" 6" gives byte 6), a zero byte ends the
    // text, and text that is not valid UTF-8 gives nothing.
    struct {
        std::string input;
        std::optional<std::string> expected;
    } cases[] = {
        { "", "" },
        { "6", "" },
        { "616", "a" },
        { "616263", "abc" },
        { "4A4b", "JK" },
        { "e4b8ade69687", "中文" },
        { "f09f9880", "😀" },
        { " 6", "\x06" },
        { "6162006364", "ab" }, // up to the first zero byte
        { "61zz62", "a" }, // a pair with no hexadecimal digit stores 0
        { "{\"", "" },
        { "6g", "\x06" }, // reading stops at the first non-digit
        { "c3", std::nullopt }, // not UTF-8
        { "ff61", std::nullopt },
        { "eda080", std::nullopt }, // an encoded surrogate
    };
    for (const auto& c : cases)
        EXPECT_EQ(KXTools::stringFromHexString(c.input), c.expected) << c.input;
}

TEST(KXToolsReading, DictionaryWithJsonString)
{
    // A missing string gives nothing, so a failed hex decode ends the whole reading chain with
    // nothing.
    EXPECT_FALSE(KXTools::dictionaryWithJsonString(std::nullopt));
    EXPECT_FALSE(KXTools::dictionaryWithJsonString(std::string()));
    EXPECT_FALSE(KXTools::dictionaryWithJsonString(std::string("{")));
    EXPECT_EQ(KXTools::dictionaryWithJsonString(std::string("{\"a\":[1]}")), Json({ { "a", { 1 } } }));
    // An array comes back too (the configuration reader then refuses it); a bare scalar at the
    // top is no JSON document for the platform's reader.
    EXPECT_EQ(KXTools::dictionaryWithJsonString(std::string("[1]")), Json::array({ 1 }));
    for (const char* scalar : { "3", "\"text\"", "null", "true" })
        EXPECT_FALSE(KXTools::dictionaryWithJsonString(std::string(scalar))) << scalar;
}

TEST(KXToolsWriting, DealWithString)
{
    // The cases expect the filler to be inserted after every third character but never at the end,
    // whatever the filler's length. Empty text or an empty filler leaves the text as it is, and
    // "616263a" becomes "616x263xa".
    struct {
        std::string text, filler, expected;
    } cases[] = {
        { "616263", "x", "616x263" },
        { "616263a", "x", "616x263xa" },
        { "", "x", "" },
        { "", "", "" },
        { "a", "x", "a" },
        { "abc", "x", "abc" },
        { "abcd", "XY", "abcXYd" },
        { "abcdefg", "", "abcdefg" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(KXTools::dealWithString(c.text, c.filler), c.expected) << c.text << " / " << c.filler;
}

TEST(KXToolsWriting, HexStringWithData)
{
    // Each byte becomes two lowercase digits with its leading zero kept, so 0x0a gives "0a" and
    // the output is twice as long as the input.
    EXPECT_EQ(KXTools::hexStringWithData({}), "");
    EXPECT_EQ(KXTools::hexStringWithData({ 0x00, 0xff, 0x0a, 0xA0 }), "00ff0aa0");
    EXPECT_EQ(KXTools::hexStringWithData(bytesOf("abc")), "616263");
}

TEST(KXToolsWriting, DataWithHexString)
{
    using Bytes = std::vector<unsigned char>;
    // Unlike stringFromHexString, these cases keep an odd last character as a byte of its own. A
    // pair whose parse finds no digit or stops early, such as "zz" or "0x", gives byte 0 instead
    // of ending the data.
    struct {
        std::string text;
        Bytes expected;
    } cases[] = {
        { "", {} },
        { "616263", { 0x61, 0x62, 0x63 } },
        { "FFa0", { 0xff, 0xa0 } },
        { "616", { 0x61, 0x06 } }, // an odd last character is converted alone
        { "zz41", { 0x00, 0x41 } },
        { "0x", { 0x00 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(KXTools::dataWithHexString(c.text), c.expected) << c.text;
    std::vector<unsigned char> all;
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<unsigned char>(i));
    // Writing all 256 byte values and reading them back checks every digit pair in both
    // directions.
    EXPECT_EQ(KXTools::dataWithHexString(KXTools::hexStringWithData(all)), all);
}

TEST(KXToolsWriting, RandomStringWithLength)
{
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    EXPECT_EQ(KXTools::randomStringWithLength(0), "");
    // A negative length gives empty text rather than failing.
    EXPECT_EQ(KXTools::randomStringWithLength(-5), "");
    std::string many = KXTools::randomStringWithLength(5000);
    ASSERT_EQ(many.size(), 5000u);
    std::set<char> seen(many.begin(), many.end());
    for (char c : seen)
        EXPECT_NE(alphabet.find(c), std::string::npos) << c;
    // 5000 uniform draws over 62 characters leave none out in practice.
    EXPECT_EQ(seen.size(), 62u);
}

// Each test file has its own case type: two of one name would break the one-definition rule.
namespace {

// One device setup: the idiom, system major and bottom safe-area inset go into a DeviceProfile,
// withWindow says whether the application gets a delegate window, and expected is the X-series
// answer.
struct DeviceCase {
    const char* name;
    ui::UserInterfaceIdiom idiom;
    int major;
    double bottomInset;
    bool withWindow;
    bool expected;
};

class KXToolsDevice : public testing::TestWithParam<DeviceCase> {
protected:
    void TearDown() override
    {
        // Device::current and Application::shared hold process-wide state, so the default profile
        // and an empty delegate window are restored for the tests that run later.
        ui::Device::setCurrent(ui::DeviceProfile {});
        ui::Application::shared().setDelegateWindow(nullptr);
    }
};

} // namespace

TEST_P(KXToolsDevice, IsIPhoneXSeries)
{
    const auto& param = GetParam();
    ui::DeviceProfile profile;
    profile.idiom = param.idiom;
    profile.systemMajor = param.major;
    profile.bottomSafeAreaInset = param.bottomInset;
    ui::Device::setCurrent(profile);
    auto window = std::make_shared<ui::Window>(ui::Screen::mainBounds());
    ui::Application::shared().setDelegateWindow(param.withWindow ? window : nullptr);
    // Across the table, true is expected only where the idiom is Phone, the system major is 11 or
    // more, the bottom inset is non-zero and a delegate window is set. phone10, with a 34-point
    // inset, still gives false.
    EXPECT_EQ(KXTools::isIPhoneXSeries(), param.expected);
    // The status-bar strip is the X series' taller one exactly on those devices.
    if (param.withWindow) {
        EXPECT_EQ(ui::Device::current().statusBarHeight(), param.expected ? 44 : 20);
    }
}

INSTANTIATE_TEST_SUITE_P(Profiles, KXToolsDevice,
    testing::Values(
        DeviceCase { "phone8", ui::UserInterfaceIdiom::Phone, 8, 34, true, false },
        DeviceCase { "phone9", ui::UserInterfaceIdiom::Phone, 9, 34, true, false },
        DeviceCase { "phone10", ui::UserInterfaceIdiom::Phone, 10, 34, true, false },
        DeviceCase { "phone11Inset", ui::UserInterfaceIdiom::Phone, 11, 34, true, true },
        DeviceCase { "phone12Inset", ui::UserInterfaceIdiom::Phone, 12, 34, true, true },
        DeviceCase { "phone11NoInset", ui::UserInterfaceIdiom::Phone, 11, 0, true, false },
        DeviceCase { "phone12NoWindow", ui::UserInterfaceIdiom::Phone, 12, 34, false, false },
        DeviceCase { "pad12Inset", ui::UserInterfaceIdiom::Pad, 12, 20, true, false },
        DeviceCase { "pad10Inset", ui::UserInterfaceIdiom::Pad, 10, 20, true, false },
        DeviceCase { "pad12NoInset", ui::UserInterfaceIdiom::Pad, 12, 0, true, false }),
    testsupport::CaseName());
