#include "config/KXTools.h"

#include "base/UTF8.h"

#include "base/Log.h"
#include "ui/Application.h"
#include "ui/Device.h"
#include "ui/Window.h"

#include <cctype>
#include <cstdlib>
#include <random>

bool KXTools::isIPhoneXSeries()
{
    if (ui::Device::userInterfaceIdiom() != ui::UserInterfaceIdiom::Phone)
        return false;
    if (!ui::Device::systemVersionAtLeast(11))
        return false;
    auto window = ui::Application::shared().delegateWindow();
    return window && window->safeAreaInsets().bottom > 0;
}

namespace {

// The text as UTF-16 units, the platform's characters.
std::u16string toUTF16(const std::string& text)
{
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        auto byte = static_cast<unsigned char>(text[i]);
        char32_t code = byte;
        size_t width = 1;
        if (byte >= 0xF0) {
            width = 4;
            code = byte & 0x07;
        } else if (byte >= 0xE0) {
            width = 3;
            code = byte & 0x0F;
        } else if (byte >= 0xC0) {
            width = 2;
            code = byte & 0x1F;
        }
        if (i + width > text.size())
            width = 1, code = 0xFFFD;
        for (size_t k = 1; k < width; ++k)
            code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        if (code >= 0x10000) {
            code -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (code >> 10));
            out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
        i += width;
    }
    return out;
}

std::string toUTF8(const std::u16string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t code = text[i];
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        base::appendUTF8(out, code);
    }
    return out;
}

// The platform scanner's hexadecimal reading of a pair: leading white space skipped, digits up
// to the first non-digit. A pair with no digit stores byte 0, which ends the decoded text, so a
// plain JSON file (whose first pair begins with a brace or bracket) decodes to nothing.
unsigned char scanHexPair(char16_t first, char16_t second)
{
    char16_t pair[2] = { first, second };
    size_t i = 0;
    while (i < 2 && pair[i] < 128 && std::isspace(static_cast<int>(pair[i])))
        ++i;
    unsigned value = 0;
    for (; i < 2 && pair[i] < 128 && std::isxdigit(static_cast<int>(pair[i])); ++i) {
        int c = static_cast<int>(pair[i]);
        value = value * 16 + static_cast<unsigned>(std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10);
    }
    return static_cast<unsigned char>(value & 0xFF);
}

} // namespace

std::string KXTools::dealWithIndexString(const std::optional<std::string>& packed)
{
    if (!packed || packed->empty())
        return {};
    auto units = toUTF16(*packed);
    std::u16string kept;
    kept.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        if (i % 4 != 3)
            kept += units[i];
    }
    return toUTF8(kept);
}

std::optional<std::string> KXTools::stringFromHexString(const std::string& hex)
{
    auto units = toUTF16(hex);
    std::string bytes;
    bytes.reserve(units.size() / 2);
    // Up to the first zero byte: the text ends there, so nothing after it is converted (a
    // plain JSON file ends at its first pair).
    for (size_t i = 0; i + 1 < units.size(); i += 2) {
        auto byte = static_cast<char>(scanHexPair(units[i], units[i + 1]));
        if (byte == '\0')
            break;
        bytes += byte;
    }
    // The decoded text is the configuration itself, service keys included: log its size only.
    if (!base::isValidUTF8(bytes)) {
        base::log("------字符串=======(null)");
        return std::nullopt;
    }
    base::log("------字符串=======" + std::to_string(bytes.size()) + " bytes");
    return bytes;
}

std::optional<base::Json> KXTools::dictionaryWithJsonString(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    // The platform's JSON reader, without its fragments option, accepts only an object or an
    // array at the top.
    auto parsed = base::json::parse(*text);
    if (!parsed || !(parsed->is_object() || parsed->is_array()))
        return std::nullopt;
    return parsed;
}

std::string KXTools::randomStringWithLength(int length)
{
    static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    if (length < 1)
        return {};
    static thread_local std::mt19937 engine { std::random_device {}() };
    std::uniform_int_distribution<int> pick(0, 61);
    std::string out;
    out.reserve(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i)
        out += alphabet[pick(engine)];
    return out;
}

std::string KXTools::hexStringWithData(const std::vector<unsigned char>& data)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(data.size() * 2);
    for (unsigned char byte : data) {
        out += digits[byte >> 4];
        out += digits[byte & 0xF];
    }
    return out;
}

std::vector<unsigned char> KXTools::dataWithHexString(const std::string& hex)
{
    std::vector<unsigned char> data;
    for (size_t i = 0; i < hex.size(); i += 2) {
        std::string piece = hex.substr(i, 2);
        data.push_back(static_cast<unsigned char>(std::strtoul(piece.c_str(), nullptr, 16) & 0xFF));
    }
    return data;
}

std::string KXTools::dealWithString(const std::string& text, const std::string& filler)
{
    auto units = toUTF16(text);
    auto fill = toUTF16(filler);
    std::u16string out;
    for (size_t i = 0; i < units.size(); ++i) {
        if (i > 0 && i % 3 == 0)
            out += fill;
        out += units[i];
    }
    return toUTF8(out);
}
