#pragma once

// The engine behind View::animateWithDuration: property changes captured inside an animation
// block become tracks that move on the main run loop's clock. Internal to platform/ui.
#include "ui/View.h"

#include <functional>

namespace ui {

class Animator {
public:
    enum class Property { Center,
        Size,
        Transform,
        Alpha,
        Custom };

    // Inside an animation block: records the change and returns true (the caller does not
    // apply it). Outside: stops a running track of that property (unless it already heads for
    // this value, then returns true) and returns false so the caller applies the value.
    static bool capture(View&, Property, const double* target);
    // A value that animates with the current animation block through `apply(fraction)` (0 -> 1),
    // or at once (apply(1)) outside one. `key` tells tracks of the same view apart.
    static void animateCustom(View&, int key, std::function<void(double fraction)> apply);
    // A view whose layout pass should run at the end of the current block, so the frames it
    // gives animate.
    static void deferLayout(View&);
    // Stops every track of the view (it is going away).
    static void forget(View&);

    // Setters that bypass capturing (the engine's own steps).
    static void applyCenter(View&, Point);
    static void applySize(View&, Size);
    static void applyTransform(View&, const AffineTransform&);
    static void applyAlpha(View&, double);
};

} // namespace ui
