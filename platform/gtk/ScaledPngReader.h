#pragma once

// Reads a PNG row by row and shrinks the rows as they come into an image of a smaller size:
// each output pixel is the average of the area of the PNG it covers, taken over premultiplied
// values so that transparent pixels lend no colour. The whole-size pixels never exist: the
// read holds the output, one row of the PNG (as read and premultiplied) and the sums of two
// output rows (ui/AreaShrinker.h).
//
// An interlaced PNG is left to the caller: its pixels arrive in seven passes over the whole
// image, so no output row is final before the last pass, and shrinking it here would need sums
// for the whole output (eight times its size) instead of two rows.
#include "ui/Image.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace gtkbackend {

// True when the bytes start as a PNG whose rows come in order, top to bottom.
bool isSequentialPng(const std::vector<std::uint8_t>& data);

// The PNG shrunk to `pixelSize` (each side at most the PNG's: nothing is enlarged), as
// premultiplied ARGB32 at `scale`. Nothing when the bytes are no PNG, an interlaced one, broken
// or cut short, or when the size it declares is above the standard limits (refused from the
// header, before any pixel is allocated).
std::shared_ptr<ui::Image> readScaledPng(const std::vector<std::uint8_t>& data, double scale, ui::PixelSize pixelSize);

} // namespace gtkbackend
