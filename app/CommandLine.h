#pragma once

// The program's command line. Every option is one row of a table (app/CommandLine.cpp): its
// name, the value it takes, a checker that stores a good value, and its help line. The usage
// text is made from the same rows, so an option cannot be accepted without being documented.
// Anything the table does not know, a missing value or a value its checker refuses ends the
// program with status 2 before a window opens.
#include "services/UserNotifications.h"
#include "ui/Device.h"

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace commandline {

// What the command line asks of this run.
struct LaunchOptions {
    std::filesystem::path bundle; // the app bundle to run
    std::string screenshotPath; // empty: no screenshot
    ui::DeviceProfile profile;
    std::vector<std::string> incomingURLs; // handed to the app after launch, in order
    std::vector<services::PushEnvelope> pushes; // push files, handed to the running app or this one
};

struct Option {
    std::string_view name; // "--screen"
    std::string_view valueName; // "WxH"; empty for an option without a value
    // Stores a good value in the options; false for a value the option cannot take, with what
    // is wrong with it in `problem` when more can be said than what the option expects.
    bool (*apply)(std::string_view value, LaunchOptions&, std::string& problem);
    std::string_view expects; // what a good value looks like, for the error line
    std::string_view help; // empty: a hook for tests, left out of the usage
};

// Whether the text is a URL with a scheme: letters, digits, "+", "-" or "." from a letter on,
// a colon, and something after it.
bool isURLWithScheme(std::string_view);

std::span<const Option> options();
// The row of the program's table with that name; null for none.
const Option* option(std::string_view name);

// A program that reads its command line by a table of option rows: siteshell, and the tools
// that start the app's way with a page of their own.
struct Program {
    std::string_view name; // "siteshell"
    std::string_view synopsis; // after "usage: NAME ", e.g. "[options]"
    std::span<const Option> table;
    // Takes a word that is no option; null for a program that takes none.
    bool (*positional)(std::string_view word, LaunchOptions&) { nullptr };
    std::string_view positionalExpects {}; // what a good word looks like, for the error line
};

// siteshell itself.
const Program& siteshell();

// A push file is read whole before any window opens: a regular file of at most this size, as
// the configuration file.
constexpr size_t maximumPushFileSize = 4 << 20;

enum class Outcome { Run,
    Help,
    Version,
    Refused };

struct Result {
    Outcome outcome { Outcome::Run };
    std::string error; // one line naming the option, when refused
};

// Reads the arguments after the program name. Accepts "--name VALUE" and "--name=VALUE"; a
// word after "--" is taken as a positional word even when it starts with a dash.
Result parse(std::span<const char* const> arguments, LaunchOptions&, const Program& = siteshell());

std::string usage(const Program& = siteshell());
std::string version(const Program& = siteshell()); // "siteshell 1.2.3"

} // namespace commandline
