#pragma once

// The test backend as a whole: installs the manual run loop, the scripted web engine and a
// window host that draws nothing.
#include "testing/ManualRunLoop.h"

namespace testbackend {

// Installs a fresh manual run loop and the scripted engine; returns the loop.
std::shared_ptr<ManualRunLoop> installDefaults();

} // namespace testbackend
