// The JSON readings the configuration and the pages rely on.
#include "base/Json.h"

#include <climits>
#include <gtest/gtest.h>

using base::Json;
namespace json = base::json;

TEST(Json, BoolValueIsTrueForNonZeroNumbersAndYesTrueOrNonZeroDigitTexts)
{
    struct {
        Json value;
        bool expected;
    } cases[] = {
        { true, true },
        { false, false },
        { 0, false },
        { 1, true },
        { -1, true },
        { 256, true },
        { 0.0, false },
        { 0.001, true },
        { "Y", true },
        { "yes", true },
        { "T", true },
        { "true", true },
        { "1", true },
        { "9", true },
        { "0", false },
        { "000", false },
        { "0001", true },
        { " +0012", true },
        { "-5", true },
        { "  YES", true },
        { "n", false },
        { "false", false },
        { "", false },
        { " ", false },
        { "x1", false },
        { nullptr, false },
        { Json::array({ 1 }), false },
        { Json::object(), false },
    };
    // Dumping the value into the failure message shows which case failed, since the cases have no
    // names.
    for (const auto& c : cases)
        EXPECT_EQ(json::boolValue(c.value), c.expected) << c.value.dump();
}

// Fractions truncate toward zero (3.99 gives 3, -3.99 gives -3). Anything beyond int clamps to
// INT_MAX or INT_MIN, including 2147483648, one past INT_MAX, and the largest unsigned 64-bit
// value. A text is read from an optional sign and the leading digits after spaces, stopping at the
// first other character ("12abc" gives 12, "3.9" gives 3). A text with no digits, null, arrays and
// objects all give 0.
TEST(Json, IntValueTruncatesClampsAndReadsTheLeadingDigitsOfTexts)
{
    struct {
        Json value;
        int expected;
    } cases[] = {
        { 0, 0 },
        { 42, 42 },
        { -42, -42 },
        { true, 1 },
        { false, 0 },
        { 3.99, 3 },
        { -3.99, -3 },
        { 0.5, 0 },
        { Json(2147483647LL), INT_MAX },
        { Json(2147483648LL), INT_MAX },
        { Json(-2147483648LL), INT_MIN },
        { Json(-2147483649LL), INT_MIN },
        { Json(18446744073709551615ULL), INT_MAX },
        { 1e300, INT_MAX },
        { -1e300, INT_MIN },
        { "3", 3 },
        { "  -17", -17 },
        { "+8", 8 },
        { "12abc", 12 },
        { "abc", 0 },
        { "", 0 },
        { "3.9", 3 },
        { "99999999999999999999", INT_MAX },
        { "-99999999999999999999", INT_MIN },
        { "2147483647", INT_MAX },
        { "-2147483648", INT_MIN },
        { nullptr, 0 },
        { Json::array({ 3 }), 0 },
        { Json { { "a", 3 } }, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(json::intValue(c.value), c.expected) << c.value.dump();
}

// member and element give null rather than failing, both for an absent key or index and for a
// value of the wrong kind. count gives 0 for anything that is not an array.
TEST(Json, MembersAndElementsAreNullWhenAbsentOrOfAnotherKind)
{
    Json object = { { "a", 1 }, { "s", "text" }, { "n", nullptr }, { "list", { 1, 2 } } };
    EXPECT_EQ(json::member(object, "a"), 1);
    EXPECT_TRUE(json::member(object, "missing").is_null());
    EXPECT_TRUE(json::member(Json::array({ 1 }), "a").is_null());
    EXPECT_TRUE(json::member(Json("a"), "a").is_null());
    EXPECT_EQ(json::element(object["list"], 1), 2);
    EXPECT_TRUE(json::element(object["list"], 2).is_null());
    EXPECT_TRUE(json::element(object, 0).is_null());
    EXPECT_EQ(json::count(object["list"]), 2u);
    EXPECT_EQ(json::count(object["a"]), 0u);
}

// string gives an empty optional for anything but a text. stringOr uses its fallback only in that
// case, so an empty text stays empty.
TEST(Json, TextsCountUTF16UnitsAndOtherValuesAreWrittenAsJson)
{
    EXPECT_EQ(json::string(Json("x")), "x");
    EXPECT_FALSE(json::string(Json(1)));
    EXPECT_FALSE(json::string(Json()));
    EXPECT_EQ(json::stringOr(Json(1), "fallback"), "fallback");
    EXPECT_EQ(json::stringOr(Json("")), "");
    struct {
        Json value;
        // Lengths are in UTF-16 code units, not bytes: "中文" is 2, and the emoji lies outside the
        // basic plane, so it counts as a surrogate pair (2), making "a😀b" 4. Non-texts count 0.
        size_t length;
    } lengths[] = { { "", 0 }, { "abc", 3 }, { "中文", 2 }, { "😀", 2 }, { "a😀b", 4 }, { 5, 0 }, { nullptr, 0 } };
    for (const auto& c : lengths)
        EXPECT_EQ(json::length(c.value), c.length) << c.value.dump();
    // text returns a text's bytes unchanged, even a byte that is not UTF-8 such as 0xFF. Other
    // values are dumped as compact JSON, and inside a dump that byte becomes U+FFFD (EF BF BD).
    struct {
        Json value;
        std::string text;
    } texts[] = {
        { "as is", "as is" },
        { "\xff", "\xff" },
        { nullptr, "null" },
        { 3, "3" },
        { 2.5, "2.5" },
        { false, "false" },
        { Json::array({ 1, "a" }), "[1,\"a\"]" },
        { Json { { "k", "\xff" } }, "{\"k\":\"\xEF\xBF\xBD\"}" },
    };
    for (const auto& c : texts)
        EXPECT_EQ(json::text(c.value), c.text) << c.text;
    // description writes null as "(null)" and texts without quotes.
    EXPECT_EQ(json::description(Json()), "(null)");
    EXPECT_EQ(json::description(Json("text")), "text");
    EXPECT_EQ(json::description(Json(3)), "3");
}

// parse returns an optional, which is empty for empty input, unclosed containers, missing values,
// trailing commas, single quotes, a partial literal, and a lone byte that is not UTF-8.
TEST(Json, ParseGivesNothingForBrokenText)
{
    EXPECT_EQ(json::parse("{\"a\": [1, \"中\"]}"), Json({ { "a", { 1, "中" } } }));
    EXPECT_EQ(json::parse(" [] "), Json::array());
    const char* broken[] = { "", "{", "{\"a\":}", "[1,]", "{'a': 1}", "nul", "\xff" };
    for (const char* text : broken)
        EXPECT_FALSE(json::parse(text)) << text;
}

// Outside JSON nested deeper than the bound is refused by the one parser, so no later walk of a
// value (a log line, a write) can run out of stack.
TEST(Json, ParseRefusesDeepNesting)
{
    // For example, nested(2, '[', ']') gives "[[]]".
    auto nested = [](size_t depth, char open, char close) {
        return std::string(depth, open) + std::string(depth, close);
    };
    // Exactly maximumDepth levels parse and one more is refused. The bound also holds for unclosed
    // brackets, inside an object member and through objects.
    struct {
        const char* name;
        std::string text;
        bool parsed;
    } cases[] = {
        { "ArraysAtTheBound", nested(base::json::maximumDepth, '[', ']'), true },
        { "ArraysOneBeyond", nested(base::json::maximumDepth + 1, '[', ']'), false },
        { "HundredThousandArrays", nested(100000, '[', ']'), false },
        { "UnclosedHundredThousand", std::string(100000, '['), false },
        { "DeepInsideAKey", "{\"qqAppId\": " + nested(100000, '[', ']') + "}", false },
        { "DeepObjects", [] { std::string t; for (int i = 0; i < 1000; ++i) t += "{\"a\":"; t += "1"; return t + std::string(1000, '}'); }(), false },
        { "ShallowObject", "{\"a\": [1, {\"b\": [2]}]}", true },
    };
    for (const auto& c : cases) {
        auto value = base::json::parse(c.text);
        EXPECT_EQ(value.has_value(), c.parsed) << c.name;
    }
}

// Values within the limit are returned as description gives them. Longer ones keep the leading
// bytes, then "..." and the whole size. "[1,2,3]" is 7 bytes, so a limit of 4 keeps "[1,2"; in
// "a中中" (1+3+3 = 7 bytes), a limit of 2 lands inside the first "中", so only "a" is kept.
TEST(Json, ShortDescriptionCapsLongValues)
{
    EXPECT_EQ(json::shortDescription(Json("short")), "short");
    EXPECT_EQ(json::shortDescription(Json(nullptr)), "(null)");
    EXPECT_EQ(json::shortDescription(Json(std::string(300, 'x')), 10), "xxxxxxxxxx... (300 bytes)");
    // A cut never splits a character: "中" is three bytes.
    EXPECT_EQ(json::shortDescription(Json("a中中"), 2), "a... (7 bytes)");
    EXPECT_EQ(json::shortDescription(Json::array({ 1, 2, 3 }), 4), "[1,2... (7 bytes)");
}
