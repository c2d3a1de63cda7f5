#pragma once

// Hexadecimal colour texts of the configuration: every "#" is removed, the leading hexadecimal
// digits are read as an unsigned 32-bit number whose bits 16-23, 8-15 and 0-7 give red, green
// and blue; alpha is 1. A text without leading hexadecimal digits (or no text) gives black.
#include "base/Json.h"
#include "ui/Color.h"

#include <string_view>

ui::Color HexColor(std::string_view text);
ui::Color HexColor(const base::Json& value);
