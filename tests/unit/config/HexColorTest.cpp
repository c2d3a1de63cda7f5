// Colour texts of the configuration.
#include "config/HexColor.h"
#include "common/CaseName.h"

#include <gtest/gtest.h>

using base::Json;

namespace {

ui::Color rgb(int red, int green, int blue)
{
    return { red / 255.0, green / 255.0, blue / 255.0, 1.0 };
}

struct ColorCase {
    Json value;
    ui::Color expected;
};

std::string caseName(const ColorCase& c)
{
    if (!c.value.is_string())
        return c.value.type_name() + std::string("_") + c.value.dump();
    return "text_" + testsupport::spelledCaseName(c.value.get<std::string>());
}

class HexColorCases : public testing::TestWithParam<ColorCase> { };

} // namespace

TEST_P(HexColorCases, ReadsEachSpellingAsItsColourOrNone)
{
    const auto& param = GetParam();
    EXPECT_EQ(HexColor(param.value), param.expected) << param.value.dump();
    if (param.value.is_string()) {
        EXPECT_EQ(HexColor(std::string_view(param.value.get<std::string>())), param.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, HexColorCases,
    testing::Values(
        ColorCase { "#FF0000", rgb(255, 0, 0) },
        ColorCase { "ff0000", rgb(255, 0, 0) },
        ColorCase { "#00ff00", rgb(0, 255, 0) },
        ColorCase { "#0000Ff", rgb(0, 0, 255) },
        ColorCase { "#123456", rgb(0x12, 0x34, 0x56) },
        ColorCase { "##12#3456", rgb(0x12, 0x34, 0x56) }, // every "#" goes, not only the first
        ColorCase { "#fff", rgb(0, 0x0f, 0xff) }, // three digits are a number, not a short form
        ColorCase { "#", rgb(0, 0, 0) },
        ColorCase { "", rgb(0, 0, 0) },
        ColorCase { "zz", rgb(0, 0, 0) },
        ColorCase { "12zz34", rgb(0, 0, 0x12) }, // reading stops at the first non-digit
        ColorCase { "0x12", rgb(0, 0, 0x12) },
        ColorCase { " #336699", rgb(0x33, 0x66, 0x99) },
        ColorCase { "#80FF0000", rgb(0xff, 0, 0) }, // the top byte is not alpha
        ColorCase { "#123456789", rgb(0xff, 0xff, 0xff) }, // beyond 32 bits: the largest value
        ColorCase { nullptr, rgb(0, 0, 0) },
        ColorCase { 16711680, rgb(0, 0, 0) },
        ColorCase { Json::array({ "#ff0000" }), rgb(0, 0, 0) }),
    testsupport::CaseName());
