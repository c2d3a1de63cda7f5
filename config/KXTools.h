#pragma once

// Class operations of two kinds: the device test that picks 83 instead of 44 points for bars
// on phones with a bottom safe area, and the packed form of the configuration file (the
// hexadecimal digits of the UTF-8 text with one filler character after every three).
#include "base/Json.h"

#include <optional>
#include <string>
#include <vector>

class KXTools {
public:
    static bool isIPhoneXSeries();
    // The height that the device test chooses: 83 points on such phones, else 44. The tool
    // bar's height, the web view's bottom offset above it and the top of the message page's text.
    static double barHeight() { return isIPhoneXSeries() ? 83 : 44; }

    // Reading steps, applied in this order by the configuration reader.
    static std::string dealWithIndexString(const std::optional<std::string>& packed);
    static std::optional<std::string> stringFromHexString(const std::string& hex);
    static std::optional<base::Json> dictionaryWithJsonString(const std::optional<std::string>& text);

    // Writing steps: dealWithString(hexStringWithData(bytes), randomStringWithLength(1)).
    static std::string randomStringWithLength(int length);
    static std::string hexStringWithData(const std::vector<unsigned char>& data);
    static std::vector<unsigned char> dataWithHexString(const std::string& hex);
    static std::string dealWithString(const std::string& text, const std::string& filler);
};
