#pragma once

// Reading the platform's text property lists, as far as the system reads them: one quoted
// string with its escapes (\n, \t, \", \\, octal \ooo and \U followed by up to four
// hexadecimal digits of a UTF-16 unit) decoded to UTF-8 text.
#include "base/Json.h"

#include <string_view>

namespace base {

class PropertyListSerialization {
public:
    // The string the text holds, or a null when the text is no single quoted string (an
    // unescaped quote inside it, an open quote, anything but white space after it).
    static Json propertyListFromString(std::string_view text);
};

} // namespace base
