/*
 * Reads JSON values leniently for the rest of the platform. The lookups return a shared null
 * instead of failing, the conversions copy the platform's boolean and integer readings of numbers
 * and text, and the describers turn values into bounded text. parse() and syntaxFault() run the
 * same depth-limiting callback over the library parser. parse() only answers yes or no, while
 * syntaxFault() lets the parser throw to learn a position and a reason, and rescans the text by
 * hand when only the depth limit stopped it. The two must agree on what they refuse.
 */
#include "base/Json.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>

namespace base::json {

// One null outlives every caller, so member() and element() can hand back a reference even when
// nothing was found.
static const Json& nullValue()
{
    static const Json null;
    return null;
}

const Json& member(const Json& object, std::string_view key)
{
    if (!object.is_object())
        return nullValue();
    auto it = object.find(key);
    return it == object.end() ? nullValue() : *it;
}

const Json& element(const Json& array, size_t index)
{
    if (!array.is_array() || index >= array.size())
        return nullValue();
    return array[index];
}

bool isString(const Json& value) { return value.is_string(); }
bool isArray(const Json& value) { return value.is_array(); }
bool isObject(const Json& value) { return value.is_object(); }

std::optional<std::string> string(const Json& value)
{
    if (!value.is_string())
        return std::nullopt;
    return value.get<std::string>();
}

std::string stringOr(const Json& value, std::string_view fallback)
{
    if (!value.is_string())
        return std::string(fallback);
    return value.get<std::string>();
}

// Counts UTF-16 units from the UTF-8 lead bytes alone, and a 4-byte sequence counts as a surrogate
// pair: "é" (2 bytes) counts 1 and a 4-byte emoji counts 2. A byte that leads no sequence, such as
// a stray continuation byte, counts as one unit of its own.
static size_t utf16Length(const std::string& text)
{
    size_t units = 0;
    for (size_t i = 0; i < text.size();) {
        auto byte = static_cast<unsigned char>(text[i]);
        size_t width = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2
            : (byte >> 4) == 0xE                            ? 3
            : (byte >> 3) == 0x1E                           ? 4
                                                            : 1;
        units += width == 4 ? 2 : 1;
        i += width;
    }
    return units;
}

size_t length(const Json& value)
{
    return value.is_string() ? utf16Length(value.get_ref<const std::string&>()) : 0;
}

size_t count(const Json& value)
{
    return value.is_array() ? value.size() : 0;
}

// NaN gives 0. Infinities and values beyond the 32-bit range saturate, because the comparisons are
// made in double before any cast.
static int clampToInt(double number)
{
    if (std::isnan(number))
        return 0;
    double truncated = std::trunc(number);
    if (truncated >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (truncated <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(truncated);
}

bool boolValue(const Json& value)
{
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number_integer())
        return value.get<long long>() != 0;
    if (value.is_number_float())
        return value.get<double>() != 0.0;
    // Example: " -007" skips the space, the sign and both zeros and lands on 7, so it is true.
    // "0", "-" and "no" are false.
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        size_t i = 0;
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        while (i < text.size() && text[i] == '0')
            ++i;
        if (i >= text.size())
            return false;
        char c = text[i];
        return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
    }
    return false;
}

int intValue(const Json& value)
{
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    if (value.is_number_integer()) {
        // Unsigned values are checked on their own, since reading one above the long long range as
        // long long would not keep its size.
        if (value.is_number_unsigned())
            return value.get<unsigned long long>() > static_cast<unsigned long long>(INT_MAX) ? INT_MAX : static_cast<int>(value.get<unsigned long long>());
        long long number = value.get<long long>();
        return number > INT_MAX ? INT_MAX : number < INT_MIN ? INT_MIN
                                                             : static_cast<int>(number);
    }
    if (value.is_number_float())
        return clampToInt(value.get<double>());
    // Optional white space and a sign, then the leading digits: " 12abc" gives 12 and "abc" gives
    // 0.
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        size_t i = 0;
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            negative = text[i++] == '-';
        long long number = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            number = number * 10 + (text[i++] - '0');
            // Stopping just past INT_MAX + 1 keeps the accumulator far from long long overflow,
            // while "-2147483648" still reaches INT_MIN exactly. Longer runs of digits saturate.
            if (number > static_cast<long long>(INT_MAX) + 1)
                break;
        }
        number = negative ? -number : number;
        return number > INT_MAX ? INT_MAX : number < INT_MIN ? INT_MIN
                                                             : static_cast<int>(number);
    }
    return 0;
}

std::string text(const Json& value)
{
    if (value.is_string())
        return value.get<std::string>();
    // Strings from outside input may hold bytes that are no UTF-8: they are written as the
    // replacement character rather than ending the process.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string description(const Json& value)
{
    return value.is_null() ? "(null)" : text(value);
}

std::string shortDescription(const Json& value, size_t maximumBytes)
{
    // Example: with maximumBytes 200 and a 500-byte text, the result is the first 200 bytes (fewer
    // if byte 200 continues a UTF-8 sequence) followed by "... (500 bytes)".
    std::string text = description(value);
    if (text.size() <= maximumBytes)
        return text;
    size_t cut = maximumBytes;
    // Never split a UTF-8 sequence.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.substr(0, cut) + "... (" + std::to_string(text.size()) + " bytes)";
}

std::optional<Json> parse(std::string_view text)
{
    bool tooDeep = false;
    // The callback sees every value with its depth; a container that opens too deep is
    // dropped, which also keeps the parser from building what lies inside it.
    Json::parser_callback_t limitDepth = [&tooDeep](int depth, Json::parse_event_t event, Json&) {
        if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start)
            && static_cast<size_t>(depth) >= maximumDepth) {
            // Once this is set, every later event also returns false, so the rest of the document
            // is dropped too.
            tooDeep = true;
            return false;
        }
        return !tooDeep;
    };
    // With exceptions off, a syntax error comes back as a discarded value rather than a throw.
    // tooDeep is checked as well, so a refused text never comes back as a partial value.
    Json value = Json::parse(text.begin(), text.end(), limitDepth, false);
    if (tooDeep || value.is_discarded())
        return std::nullopt;
    return value;
}

namespace {

    // "line L, column C" of the byte at the offset (from 0).
    std::string position(std::string_view text, size_t offset)
    {
        offset = std::min(offset, text.size());
        const auto before = text.substr(0, offset);
        const size_t line = 1 + static_cast<size_t>(std::count(before.begin(), before.end(), '\n'));
        const size_t lineStart = before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
        return "line " + std::to_string(line) + ", column " + std::to_string(offset - lineStart + 1);
    }

    // The parser's own words without what it last read: "unexpected end of input; expected
    // string literal" of "... syntax error while parsing object key - unexpected end of input;
    // last read: '...'; expected string literal".
    std::string reasonOf(const std::string& message)
    {
        std::string reason = message;
        // Takes what follows the first " - ", or else the first ": ", which drops the library's
        // own prefix. The "; expected ..." tail is kept aside before the text is cut at "; last
        // read" (or at the tail itself), and it is appended once at the end.
        if (auto dash = reason.find(" - "); dash != std::string::npos)
            reason = reason.substr(dash + 3);
        else if (auto colon = reason.find(": "); colon != std::string::npos)
            reason = reason.substr(colon + 2);
        std::string expected;
        if (auto at = reason.rfind("; expected "); at != std::string::npos)
            expected = reason.substr(at);
        if (auto at = reason.find("; last read"); at != std::string::npos)
            reason = reason.substr(0, at);
        else if (auto at2 = reason.find("; expected "); at2 != std::string::npos)
            reason = reason.substr(0, at2);
        return reason + expected;
    }

} // namespace

std::string syntaxFault(std::string_view text)
{
    // White space alone is reported here, before the parser would only complain about the end of
    // input.
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos)
        return "line 1, column 1: the text is empty";
    size_t depth = 0;
    size_t deepAt = std::string_view::npos;
    // Uses the same limit as parse() but records the level. Returning false for every later event
    // drops the rest of the document, so only a real syntax error can still throw.
    Json::parser_callback_t limitDepth = [&](int level, Json::parse_event_t event, Json&) {
        if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) && static_cast<size_t>(level) >= maximumDepth) {
            depth = static_cast<size_t>(level);
            return false;
        }
        return depth == 0;
    };
    try {
        Json value = Json::parse(text.begin(), text.end(), limitDepth, true);
        (void)value;
    } catch (const Json::parse_error& error) {
        // The byte the parser stopped at is the last one it read.
        return position(text, error.byte > 0 ? error.byte - 1 : 0) + ": " + reasonOf(error.what());
    } catch (const Json::exception& error) {
        // Other library errors carry no byte offset, so only their reason is given.
        return reasonOf(error.what());
    }
    if (depth) {
        // Found again by counting: the first bracket that opens one level too deep.
        size_t level = 0;
        bool inString = false;
        for (size_t i = 0; i < text.size() && deepAt == std::string_view::npos; ++i) {
            char c = text[i];
            if (inString) {
                // A backslash skips the next byte, so an escaped quote never ends the string, and
                // brackets inside strings are never counted.
                if (c == '\\')
                    ++i;
                else if (c == '"')
                    inString = false;
            } else if (c == '"') {
                inString = true;
            } else if (c == '[' || c == '{') {
                // The bracket reported is the first one that takes the open count past
                // maximumDepth, which is the 257th open level.
                if (++level > maximumDepth)
                    deepAt = i;
            } else if (c == ']' || c == '}') {
                // A closer with no opener never drops the count below zero.
                level = level ? level - 1 : 0;
            }
        }
        // If the scan finds no such bracket, the report points at the start of the text.
        return position(text, deepAt == std::string_view::npos ? 0 : deepAt) + ": nested deeper than " + std::to_string(maximumDepth) + " levels";
    }
    return {};
}

} // namespace base::json
