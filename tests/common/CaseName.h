// Names of the cases of table-driven tests. gtest accepts letters, digits and "_" only; a case
// states its name (a `name` member, a `caseName(const Case&)` function beside its type, or the
// `operator<<` it is printed with) and this one generator turns it into such a name, so a test
// list never shows raw bytes.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

namespace testsupport {

// Letters and digits stay; every other run of characters becomes one "_"; nothing is empty.
inline std::string sanitizedCaseName(std::string_view text)
{
    std::string name;
    bool gap = false;
    for (unsigned char c : text) {
        bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (keep) {
            if (gap && !name.empty())
                name += '_';
            name += static_cast<char>(c);
            gap = false;
        } else {
            gap = true;
        }
    }
    return name.empty() ? std::string("empty") : name;
}

// For cases whose every character counts ("#", "-3.9", " 12px"): characters a name cannot hold
// are spelled out, so two texts never give one name.
inline std::string spelledCaseName(std::string_view text)
{
    if (text.empty())
        return "empty";
    static const std::pair<char, const char*> words[] = {
        { '-', "minus" },
        { '+', "plus" },
        { '.', "point" },
        { ' ', "space" },
        { '#', "hash" },
        { '"', "quote" },
        { '[', "open" },
        { ']', "close" },
        { '{', "brace" },
        { '}', "unbrace" },
        { ':', "colon" },
        { ',', "comma" },
    };
    std::string name;
    for (unsigned char c : text) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (plain) {
            name += static_cast<char>(c);
            continue;
        }
        std::string word;
        for (auto& [character, spelled] : words) {
            if (character == static_cast<char>(c))
                word = spelled;
        }
        if (word.empty()) {
            static const char hex[] = "0123456789ABCDEF";
            word = std::string("x") + hex[c >> 4] + hex[c & 15];
        }
        name += "_" + word + "_";
    }
    return sanitizedCaseName(name);
}

struct CaseName {
    template <typename T>
    std::string operator()(const testing::TestParamInfo<T>& info) const
    {
        const T& param = info.param;
        if constexpr (requires { caseName(param); })
            return sanitizedCaseName(caseName(param));
        else if constexpr (requires { std::string_view(param.name); })
            return sanitizedCaseName(std::string_view(param.name));
        else if constexpr (std::is_convertible_v<T, std::string_view>)
            return sanitizedCaseName(std::string_view(param));
        else if constexpr (std::is_arithmetic_v<T>)
            return sanitizedCaseName(std::to_string(param));
        else if constexpr (requires(std::ostream & out) { out << param; }) {
            std::ostringstream out;
            out << param;
            return sanitizedCaseName(out.str());
        } else
            static_assert(sizeof(T) == 0, "a case needs a name member or a caseName() function");
    }
};

} // namespace testsupport
