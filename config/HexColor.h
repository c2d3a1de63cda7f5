#pragma once

// Hexadecimal colour texts of the configuration: every "#" is removed, the leading hexadecimal
// digits are read as an unsigned 32-bit number whose bits 16-23, 8-15 and 0-7 give red, green
// and blue; alpha is 1. A text without leading hexadecimal digits (or no text) gives black.
#include "base/Json.h"
#include "ui/Color.h"

#include <string>
#include <string_view>

ui::Color HexColor(std::string_view text);
ui::Color HexColor(const base::Json& value);

// Whether the text reads as its writer most likely meant it: six hexadecimal digits after the
// "#" (or "0x"), nothing but white space before and nothing after. "#fa0", "#FF0000FF" and "purple" read otherwise.
bool isSixDigitHexColor(std::string_view text);
// The colour as "#RRGGBB".
std::string hexText(ui::Color);
