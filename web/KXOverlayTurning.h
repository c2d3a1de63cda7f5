#pragma once

// The guide and splash overlays lie on the navigation controller's view, outside the turning
// interface. When the window turns, each page turns them back by the interface's angle alongside
// the transition, so they stay upright for the user, then sets their matrix back to whole numbers
// once it ends (the small offset that keeps the turn's direction leaves none of it behind).
#include "ui/ViewController.h"

#include <functional>
#include <memory>
#include <vector>

namespace KXOverlayTurning {

// The overlays to turn, asked for when the transition animates and when it ends; absent ones
// (null) are passed over.
using Overlays = std::function<std::vector<std::shared_ptr<ui::View>>()>;

void turnUpright(ui::TransitionCoordinator&, Overlays, std::function<void()> afterCompletion = {});

// Puts the overlays (absent ones are passed over) at the middle of the navigation controller's
// view they lie on, at every layout of the page; a page outside a navigation controller shows none.
void keepCentred(ui::ViewController& page, const std::vector<std::shared_ptr<ui::View>>& overlays);

} // namespace KXOverlayTurning
