#pragma once

// The test backend as a whole: installs the manual run loop, the scripted web engine, the
// scripted HTTP transport and the recording stand-ins.
#include "testing/ManualRunLoop.h"

namespace testbackend {

// Installs a fresh manual run loop and the scripted engine; returns the loop.
std::shared_ptr<ManualRunLoop> installDefaults();

} // namespace testbackend
