#pragma once

// The picture of another program's visible window on the test's display, found by the
// program's process id, written as a PNG.
#include "Screenshot.h"

#include <functional>
#include <string>

namespace testsupport {

// False when no visible window of the process is found or the picture cannot be written.
bool grabWindowOfProcess(int pid, const std::string& pngPath);

// Grabs that window every 0.1 s until `seen` accepts the picture or `seconds` pass; true when it
// did. The last picture stays in the file.
bool waitForPictureOfProcess(int pid, const std::string& pngPath, const std::function<bool(const Screenshot&)>& seen, double seconds = 20);

} // namespace testsupport
