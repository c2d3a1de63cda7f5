#include "base/IdentifierNames.h"

#include "base/Sha256.h"

namespace base {

namespace {

    constexpr size_t maximumBusNameLength = 255;
    // The readable beginning kept before the hash of a name that would be too long.
    constexpr size_t hashedNamePrefixLength = 100;

    bool isAsciiAlphanumeric(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    }

    // Every byte that `keep` refuses becomes "_XX"; "_" itself is never kept, so the form can
    // be read back and different inputs give different outputs.
    template<typename Keep>
    std::string escaped(std::string_view bytes, Keep keep)
    {
        static constexpr char digits[] = "0123456789ABCDEF";
        std::string name;
        for (size_t i = 0; i < bytes.size(); ++i) {
            char c = bytes[i];
            if (c != '_' && keep(c, i)) {
                name += c;
                continue;
            }
            auto byte = static_cast<unsigned char>(c);
            name += '_';
            name += digits[byte >> 4];
            name += digits[byte & 15];
        }
        return name;
    }

    // The first `length` bytes of an escaped name, never cutting an escape in two.
    std::string readableBeginning(const std::string& name, size_t length)
    {
        size_t end = std::min(length, name.size());
        for (size_t back = 1; back <= 2 && end >= back; ++back) {
            if (end < name.size() && name[end - back] == '_') {
                end -= back;
                break;
            }
        }
        return name.substr(0, end);
    }

} // namespace

std::string fileNameForIdentifier(std::string_view identifier)
{
    // A leading dot is escaped too: no hidden file, and never "." or "..".
    std::string name = escaped(identifier, [](char c, size_t i) { return isAsciiAlphanumeric(c) || c == '-' || (c == '.' && i > 0); });
    if (name.empty())
        return "_";
    if (name.size() <= maximumIdentifierFileNameLength)
        return name;
    return readableBeginning(name, hashedNamePrefixLength) + "~" + sha256Hex(identifier);
}

std::string earlierFileNameForIdentifier(std::string_view identifier)
{
    std::string name;
    for (char c : identifier)
        name += (isAsciiAlphanumeric(c) || c == '.' || c == '-' || c == '_') ? c : '_';
    if (name.empty() || name == "." || name == "..")
        name = "siteshell";
    return name;
}

std::string busNameElementForIdentifier(std::string_view identifier, size_t prefixLength)
{
    // "b" for the escaped form, "h" for the hashed one: an element never starts with a digit,
    // and the two forms never meet.
    std::string name = "b" + escaped(identifier, [](char c, size_t) { return isAsciiAlphanumeric(c); });
    if (prefixLength + name.size() <= maximumBusNameLength)
        return name;
    return "h" + readableBeginning(name.substr(1), hashedNamePrefixLength) + "_" + sha256Hex(identifier);
}

} // namespace base
