/*
 * Holds one colour as four doubles, opaque black by default, with a few named colours and
 * memberwise equality; OptionalColor marks an absent colour such as no tint.
 */
#pragma once

// An RGBA colour with components in 0...1.
#include <optional>
#include <string_view>

namespace ui {

struct Color {
    double red { 0 }, green { 0 }, blue { 0 }, alpha { 1 };

    static Color black() { return { 0, 0, 0, 1 }; }
    static Color white() { return { 1, 1, 1, 1 }; }
    static Color clear() { return { 0, 0, 0, 0 }; }
    static Color lightGray() { return { 2.0 / 3, 2.0 / 3, 2.0 / 3, 1 }; }
    static Color gray(double white, double alpha = 1) { return { white, white, white, alpha }; }
    bool operator==(const Color&) const = default;
};

using OptionalColor = std::optional<Color>;

} // namespace ui
