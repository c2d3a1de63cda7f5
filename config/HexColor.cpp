/*
 * Converts between the configuration's colour texts and colours: HexColor reads hexadecimal digits
 * as RGB, isSixDigitHexColor tells whether a text has the exact six-digit form, and hexText writes
 * a colour back as "#RRGGBB".
 */
#include "config/HexColor.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <string>

// Every "#" is dropped wherever it stands, leading white space is skipped and reading stops at the
// first non-hex character: "#FF8000" gives 0xFF8000, so red 1, green 128/255, blue 0.
ui::Color HexColor(std::string_view text)
{
    std::string digits;
    for (char c : text) {
        if (c != '#')
            digits += c;
    }
    size_t i = 0;
    while (i < digits.size() && std::isspace(static_cast<unsigned char>(digits[i])))
        ++i;
    // The platform's scanner accepts an optional "0x" before the digits.
    if (i + 1 < digits.size() && digits[i] == '0' && (digits[i + 1] == 'x' || digits[i + 1] == 'X')
        && i + 2 < digits.size() && std::isxdigit(static_cast<unsigned char>(digits[i + 2])))
        i += 2;
    std::uint64_t value = 0;
    bool overflow = false;
    for (; i < digits.size() && std::isxdigit(static_cast<unsigned char>(digits[i])); ++i) {
        char c = digits[i];
        int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
        value = value * 16 + static_cast<std::uint64_t>(digit);
        // Once set, the flag stays set. "#FF0000FF" still fits in 32 bits, and its low 24 bits
        // give blue; nine significant digits give white.
        if (value > 0xFFFFFFFFull)
            overflow = true;
    }
    // On overflow the scanner answers the largest 32-bit value.
    auto number = static_cast<std::uint32_t>(overflow ? 0xFFFFFFFFu : value);
    return ui::Color {
        ((number >> 16) & 0xFF) / 255.0,
        ((number >> 8) & 0xFF) / 255.0,
        (number & 0xFF) / 255.0,
        1.0,
    };
}

// Any JSON value that is not a string, null included, gives black.
ui::Color HexColor(const base::Json& value)
{
    if (!value.is_string())
        return ui::Color::black();
    return HexColor(std::string_view(value.get_ref<const std::string&>()));
}

bool isSixDigitHexColor(std::string_view text)
{
    std::string digits;
    for (char c : text) {
        if (c != '#')
            digits += c;
    }
    std::string_view rest(digits);
    while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.front())))
        rest.remove_prefix(1);
    // "0x" is dropped only when exactly six characters follow it.
    if (rest.size() == 8 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X'))
        rest.remove_prefix(2);
    // Trailing white space or any other extra character fails the test.
    return rest.size() == 6 && std::all_of(rest.begin(), rest.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

std::string hexText(ui::Color color)
{
    // Channels are clamped, then rounded: 0.5 gives 127.5, which rounds to 128, "80".
    auto byte = [](double channel) { return static_cast<unsigned>(std::lround(std::clamp(channel, 0.0, 1.0) * 255)); };
    // Room for "#", six digits and the terminator.
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", byte(color.red), byte(color.green), byte(color.blue));
    return text;
}
