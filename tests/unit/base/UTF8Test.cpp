// The one UTF-8 check that the configuration reader and the packed-form decoder share.
#include "base/UTF8.h"

#include <gtest/gtest.h>
#include <string_view>

using namespace std::literals;

// The bytes are a string_view, so the NUL in "a\0b" counts as an ordinary byte. F4 8F BF BF
// (U+10FFFF) is the highest accepted. Rejected are ED A0 80 (the surrogate U+D800), F4 90 80 80
// (above U+10FFFF), overlong forms, stray or missing continuation bytes and five-byte leads.
TEST(UTF8, TellsTextFromOtherBytes)
{
    struct {
        const char* name;
        std::string_view bytes;
        bool valid;
    } cases[] = {
        { "empty", "", true },
        { "ascii", "{\"url\":1}", true },
        { "chinese", "提示", true },
        { "four-byte emoji", "\xF0\x9F\x98\x80", true },
        { "nul inside", "a\0b"sv, true },
        { "highest code point", "\xF4\x8F\xBF\xBF", true },
        { "stray continuation", "\x80", false },
        { "truncated sequence", "\xE6\x8F", false },
        { "lead then ascii", "\xC3"
                             "A",
            false },
        { "overlong slash", "\xC0\xAF", false },
        { "overlong three-byte", "\xE0\x80\xAF", false },
        { "surrogate", "\xED\xA0\x80", false },
        { "above U+10FFFF", "\xF4\x90\x80\x80", false },
        { "five-byte lead", "\xF8\x88\x80\x80\x80", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(base::isValidUTF8(c.bytes), c.valid) << c.name;
}
