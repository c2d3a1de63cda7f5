#pragma once

// Work that waits for the launch's window: it runs at once if a window is key, else as soon as
// one is made key (tasks given before then run in the order given). Nothing polls meanwhile.
#include "base/RunLoop.h"

namespace ui {

void whenKeyWindow(base::Task);

} // namespace ui
