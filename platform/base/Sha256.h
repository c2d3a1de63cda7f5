#pragma once

// SHA-256 of a byte string, for names that must stay apart however their sources are chosen
// (a shorter or non-cryptographic hash can be made to collide on purpose).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace base {

std::array<std::uint8_t, 32> sha256(std::string_view bytes);

// The digest in lower-case hexadecimal (64 characters).
std::string sha256Hex(std::string_view bytes);

} // namespace base
