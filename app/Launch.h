#pragma once

// The process entry of the programs that start the app's way: read the command line by the
// program's table, set the device profile, the bundle and its user defaults, hand pushes to a
// running instance, install the desktop backend and run the application event loop with the
// named application delegate.
#include "app/CommandLine.h"

#include <string>

namespace launch {

struct Program {
    const commandline::Program& commandLine;
    // The class name of the application delegate (registered with the object runtime).
    const char* delegateClassName;
    // Whether later starts with --push hand their pushes to this one over the session bus.
    bool exportsPushChannel { true };
    // Checks what the table cannot (a word the program needs): an error line, or empty.
    std::string (*checkOptions)() { nullptr };
};

int main(int argc, char** argv, const Program&);

} // namespace launch
