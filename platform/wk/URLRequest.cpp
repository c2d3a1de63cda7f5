/*
 * Header fields are kept as an ordered list of pairs; lookups and replacement compare names
 * ignoring case.
 */
#include "wk/URLRequest.h"

#include "base/AsciiCase.h"

#include <algorithm>

namespace wk {

std::optional<std::string> URLRequest::valueForHTTPHeaderField(std::string_view name) const
{
    for (auto& [field, value] : allHTTPHeaderFields) {
        if (base::equalIgnoringCase(field, name))
            return value;
    }
    return std::nullopt;
}

// Example: setting "Accept" over "accept: a" and "ACCEPT: b" leaves a single "Accept" field, spelt
// as given, as the last field.
void URLRequest::setValue(std::string value, std::string_view name)
{
    std::erase_if(allHTTPHeaderFields, [name](auto& field) { return base::equalIgnoringCase(field.first, name); });
    allHTTPHeaderFields.emplace_back(std::string(name), std::move(value));
}

} // namespace wk
