#pragma once

// JSON values of the system. A null behaves as absent: every query on a null (or on a value of
// another type than the query expects) answers nothing, zero or false instead of failing.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace base {

using Json = nlohmann::json;

namespace json {

    // The member of an object, or a null when the value is no object or has no such key.
    const Json& member(const Json& object, std::string_view key);

    // The element of an array, or a null when out of range or not an array.
    const Json& element(const Json& array, size_t index);

    bool isString(const Json&);
    bool isArray(const Json&);
    bool isObject(const Json&);

    // The text of a string value; nothing for any other type.
    std::optional<std::string> string(const Json&);
    // The text of a string value, or the empty text.
    std::string stringOr(const Json&, std::string_view fallback = {});
    // A string's length in characters (UTF-16 units, as the platform counts), or 0.
    size_t length(const Json&);
    // An array's element count, or 0.
    size_t count(const Json&);

    // The platform's boolean reading: true, a non-zero number, or a text starting (after white
    // space, signs and zeros) with Y, y, T, t or a digit 1-9. Anything else, null included, is false.
    bool boolValue(const Json&);
    // The platform's 32-bit integer reading: a number truncated toward zero (saturating at the
    // 32-bit range), a text's leading decimal integer, true as 1. Anything else is 0.
    int intValue(const Json&);

    // A value as text: a string as it is, any other value (null included, as "null") as its
    // JSON, with bytes that are no UTF-8 written as the replacement character.
    std::string text(const Json&);
    // The text "%@" gives for a value: a string as it is, null as "(null)", other values as JSON.
    std::string description(const Json&);
    // The same for a log line: at most `maximumBytes` of it, then the whole size, so a huge value
    // from outside input never fills the log.
    std::string shortDescription(const Json&, size_t maximumBytes = 200);

    // Arrays and objects nested deeper than this are refused by parse(): every reader of outside
    // JSON (configuration, stored defaults, page messages) goes through it, and deeper values
    // would only exhaust the stack of whatever walks them later.
    constexpr size_t maximumDepth = 256;

    // Parses without throwing; nothing on a syntax error or nesting deeper than maximumDepth.
    std::optional<Json> parse(std::string_view text);
    // Where and why parse() refuses the text, as "line L, column C: what is wrong" (lines and
    // columns from 1, columns in bytes); empty when it takes it. Nothing of the text itself is
    // quoted: it may hold secrets.
    std::string syntaxFault(std::string_view text);

} // namespace json
} // namespace base
