#include "wk/URLRequest.h"

#include <algorithm>
#include <cctype>

namespace wk {

static bool equalIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

std::optional<std::string> URLRequest::valueForHTTPHeaderField(std::string_view name) const
{
    for (auto& [field, value] : allHTTPHeaderFields) {
        if (equalIgnoringCase(field, name))
            return value;
    }
    return std::nullopt;
}

void URLRequest::setValue(std::string value, std::string_view name)
{
    std::erase_if(allHTTPHeaderFields, [name](auto& field) { return equalIgnoringCase(field.first, name); });
    allHTTPHeaderFields.emplace_back(std::string(name), std::move(value));
}

} // namespace wk
