// UTF-8 text: writing one code point, for readers that decode escapes and UTF-16 text, and
// telling whether bytes are UTF-8 text at all, for readers that only take text.
#pragma once

#include <string>
#include <string_view>

namespace base {

inline void appendUTF8(std::string& out, char32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Whether the bytes are well-formed UTF-8: no stray continuation byte, no truncated sequence,
// no overlong form, no surrogate and nothing above U+10FFFF.
inline bool isValidUTF8(std::string_view bytes)
{
    for (size_t i = 0; i < bytes.size();) {
        auto byte = static_cast<unsigned char>(bytes[i]);
        size_t width = byte < 0x80 ? 1 : (byte & 0xE0) == 0xC0 ? 2
            : (byte & 0xF0) == 0xE0                            ? 3
            : (byte & 0xF8) == 0xF0                            ? 4
                                                               : 0;
        if (!width || i + width > bytes.size())
            return false;
        char32_t code = width == 1 ? byte : byte & (0x7F >> width);
        for (size_t k = 1; k < width; ++k) {
            auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        static constexpr char32_t smallest[] = { 0, 0, 0x80, 0x800, 0x10000 };
        if (code < smallest[width] || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000))
            return false;
        i += width;
    }
    return true;
}

} // namespace base
