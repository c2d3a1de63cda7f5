#pragma once

// The picture of another program's visible window on the test's display, found by the
// program's process id, written as a PNG.
#include <string>

namespace testsupport {

// False when no visible window of the process is found or the picture cannot be written.
bool grabWindowOfProcess(int pid, const std::string& pngPath);

} // namespace testsupport
