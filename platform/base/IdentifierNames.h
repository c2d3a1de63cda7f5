#pragma once

// Names made from a bundle identifier for places that take only some characters and a bounded
// length: the defaults file and the push channel's bus name. Two different identifiers always
// give two different names, whatever their script or length, so one app never reads another's
// defaults or receives its pushes. An identifier of plain letters, digits, dots and dashes is
// its own file name, as it always was; any other byte is written as "_" and two hexadecimal
// digits; a name that would be too long keeps a readable beginning and ends in the SHA-256 of
// the whole identifier after a character the escaped form never holds.
#include <string>
#include <string_view>

namespace base {

// At most this many bytes, so that "." + name + ".json" + a temporary or kept-aside suffix
// stays within a file name's 255 bytes.
constexpr size_t maximumIdentifierFileNameLength = 200;
std::string fileNameForIdentifier(std::string_view identifier);

// The name earlier versions gave the defaults file: every byte but letters, digits, ".", "-"
// and "_" became "_". Different identifiers could share it; it is only read, never written.
std::string earlierFileNameForIdentifier(std::string_view identifier);

// One element of a bus name: letters, digits and "_", not starting with a digit, and short
// enough that `prefix` + element stays within a bus name's 255 characters.
std::string busNameElementForIdentifier(std::string_view identifier, size_t prefixLength);

} // namespace base
