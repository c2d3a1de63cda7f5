/*
 * Reads the program's arguments against a table of option rows, where each row's checker validates
 * its value and stores it in LaunchOptions, and builds the usage and version text from the same
 * rows. parse walks the words left to right. It splits "--name=value", answers --help and
 * --version before looking at the table, and takes a value either inline or from the next word. It
 * stops at the first refusal with one error line. Words that are no option go to the program's
 * positional hook when it has one. Checkers that can say more than what the option expects fill in
 * the problem text.
 */
#include "app/CommandLine.h"

#include "base/Bundle.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <system_error>
#include <variant>

#ifndef SITESHELL_VERSION
// version() joins this to a literal by string-literal concatenation, so a build that defines it
// must give a quoted string.
#define SITESHELL_VERSION "0.0.0"
#endif

namespace commandline {

namespace {

    // The error_code overload turns a failed lookup, such as a missing path or a denied
    // permission, into false instead of an exception, so such a folder is refused like a missing
    // one.
    bool applyBundle(std::string_view value, LaunchOptions& options, std::string&)
    {
        std::error_code error;
        if (value.empty() || !std::filesystem::is_directory(std::filesystem::path(value), error))
            return false;
        options.bundle = std::filesystem::path(value);
        return true;
    }

    bool applyScreenshot(std::string_view value, LaunchOptions& options, std::string&)
    {
        // Refused now rather than after the first page has loaded: a folder, or a file in a
        // folder that does not exist.
        std::filesystem::path path(value);
        std::error_code error;
        // A trailing slash names a folder even when none exists yet, so "shots/" is refused along
        // with an existing folder.
        if (value.empty() || value.back() == '/' || std::filesystem::is_directory(path, error))
            return false;
        auto parent = path.parent_path();
        // A bare name such as "out.png" has an empty parent, which means the working folder, so it
        // passes.
        if (!parent.empty() && !std::filesystem::is_directory(parent, error))
            return false;
        options.screenshotPath = std::string(value);
        return true;
    }

    bool applyIdiom(std::string_view value, LaunchOptions& options, std::string&)
    {
        return ui::DeviceProfile::parseIdiom(value, options.profile.idiom);
    }

    bool applyVersion(std::string_view value, LaunchOptions& options, std::string&)
    {
        return ui::DeviceProfile::parseVersion(value, options.profile.systemMajor, options.profile.systemMinor);
    }

    bool applyScreen(std::string_view value, LaunchOptions& options, std::string&)
    {
        return ui::DeviceProfile::parseSize(value, options.profile.screenSize);
    }

    bool applySafeAreaBottom(std::string_view value, LaunchOptions& options, std::string&)
    {
        double inset = 0;
        // "12.5" is read whole; "12pt" leaves end short of the value's end and is refused.
        // from_chars also reads "nan" and "inf": the !(inset >= 0) form refuses NaN, since any
        // comparison with NaN is false, and "inf" fails the 1000 bound.
        auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), inset);
        if (value.empty() || error != std::errc() || end != value.data() + value.size() || !(inset >= 0) || inset > 1000)
            return false;
        options.profile.bottomSafeAreaInset = inset;
        return true;
    }

    bool applyIncomingURL(std::string_view value, LaunchOptions& options, std::string&)
    {
        // A URL another app would open this one with.
        if (!isURLWithScheme(value))
            return false;
        // Each repeat appends, so URLs keep their command-line order.
        options.incomingURLs.emplace_back(value);
        return true;
    }

    bool applyPush(std::string_view value, LaunchOptions& options, std::string& problem)
    {
        // A FIFO, a device or an endless file would hold the start for ever or fill memory.
        auto read = base::readRegularFile(std::filesystem::path(value), maximumPushFileSize);
        // The reader returns either the text or a FileReadProblem. Its message becomes the
        // problem, so the error line says what went wrong with the file rather than what the
        // option expects.
        if (auto* fault = std::get_if<base::FileReadProblem>(&read)) {
            problem = fault->message;
            return false;
        }
        std::string error;
        // On failure, fromText leaves its reason in error, and the reason is carried into the
        // problem text.
        auto envelope = services::PushEnvelope::fromText(std::get<std::string>(read), error);
        if (!envelope) {
            problem = "is not a push file: " + error;
            return false;
        }
        // Pushes pile up in command-line order, one per --push.
        options.pushes.push_back(std::move(*envelope));
        return true;
    }

    // The options, in the order the usage lists them. Add a row (and a field of LaunchOptions)
    // for a new option, a case to tests/unit/app/CommandLineTest.cpp and a line to the README's
    // table. A row with no value name is a switch, its checker called with an empty value; a row
    // with no help text is a hook for tests, accepted but not listed. --help and --version are
    // answered before the table is consulted.
    const Option optionTable[] = {
        { "--bundle", "DIR", applyBundle, "an existing folder",
            "the app bundle to run (default: the demo bundle)" },
        { "--screenshot", "FILE", applyScreenshot, "a file name in an existing folder",
            "write a PNG of the window once the first page has loaded, then exit" },
        { "--idiom", "phone|pad", applyIdiom, "phone or pad",
            "device idiom (default phone)" },
        { "--ios", "VERSION", applyVersion, "a version such as 9.3",
            "system version the app runs as, e.g. 9.3 (default 12.0)" },
        { "--screen", "WxH", applyScreen, "WIDTHxHEIGHT in points, such as 375x812",
            "screen size in points (default 375x667)" },
        { "--safe-area-bottom", "N", applySafeAreaBottom, "a number of points from 0 to 1000",
            "bottom safe-area inset in points (default 0)" },
        { "--open-url", "URL", applyIncomingURL, "a URL with a scheme, such as wx123://pay",
            "after launch, hand URL to the app as an incoming URL (repeatable)" },
        { "--push", "FILE", applyPush, "a push file: a JSON object with \"payload\" (see README)",
            "hand the push in FILE to the running app, or to this one after launch (repeatable)" },
    };

    // These rows stay out of the table. parse answers them by name before any lookup, so their
    // null checkers are never called, and usage() appends them last.
    const Option helpRow { "--help", "", nullptr, "", "print this text and exit" };
    const Option versionRow { "--version", "", nullptr, "", "print the program's version and exit" };

    // No escaping: a value that holds a quote is printed as it stands.
    std::string quoted(std::string_view text)
    {
        return "\"" + std::string(text) + "\"";
    }

} // namespace

bool isURLWithScheme(std::string_view value)
{
    auto colon = value.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == value.size())
        return false;
    // The unsigned char casts keep isalnum and isalpha defined for bytes above 127.
    auto isSchemeChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.'; };
    return std::isalpha(static_cast<unsigned char>(value[0])) && std::all_of(value.begin(), value.begin() + colon, isSchemeChar);
}

// The span views the static table, so it stays valid for the whole run.
std::span<const Option> options()
{
    return optionTable;
}

// This searches siteshell's own table only, not the table of another Program.
const Option* option(std::string_view name)
{
    auto row = std::find_if(std::begin(optionTable), std::end(optionTable), [&](const Option& o) { return o.name == name; });
    return row == std::end(optionTable) ? nullptr : row;
}

const Program& siteshell()
{
    // Built once, on first call; its table spans optionTable, and it has no positional hook.
    static const Program program { "siteshell", "[options]", optionTable };
    return program;
}

std::string usage(const Program& program)
{
    std::string text = "usage: " + std::string(program.name) + " " + std::string(program.synopsis) + "\n";
    auto line = [&](const Option& option) {
        std::string left = "  " + std::string(option.name);
        if (!option.valueName.empty())
            left += " " + std::string(option.valueName);
        // Names are padded to 25 columns: "  --screen WxH" (14 characters) gets 11 spaces. A
        // longer left part gets two spaces, so a help text never touches its name.
        if (left.size() < 25)
            left.resize(25, ' ');
        else
            left += "  ";
        text += left + std::string(option.help) + "\n";
    };
    // Rows with empty help are test hooks: they are accepted by parse but left out here.
    for (const auto& option : program.table) {
        if (!option.help.empty())
            line(option);
    }
    line(helpRow);
    line(versionRow);
    return text;
}

std::string version(const Program& program)
{
    return std::string(program.name) + " " SITESHELL_VERSION;
}

Result parse(std::span<const char* const> arguments, LaunchOptions& launch, const Program& program)
{
    // This is set only by "--", and only for a program with a positional hook. After it, every
    // word goes to that hook, dashes and all.
    bool onlyWords = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        // A null entry is read as an empty word.
        std::string_view argument = arguments[i] ? arguments[i] : "";
        // siteshell has no hook, so a bare word falls through to the table lookup and ends as
        // "unexpected argument".
        if (program.positional && (onlyWords || !argument.starts_with("-"))) {
            if (!program.positional(argument, launch))
                return { Outcome::Refused, "bad argument " + quoted(argument) + " (takes " + std::string(program.positionalExpects) + ")" };
            continue;
        }
        // Without a hook, "--" is not special and is refused as "unknown option --".
        if (program.positional && argument == "--") {
            onlyWords = true;
            continue;
        }
        std::string_view name = argument;
        std::optional<std::string_view> inlineValue;
        // Only words that start with "--" are split, at the first "=": "--bundle=a=b" gives the
        // name "--bundle" and the value "a=b".
        if (argument.starts_with("--")) {
            if (auto equals = argument.find('='); equals != std::string_view::npos) {
                name = argument.substr(0, equals);
                inlineValue = argument.substr(equals + 1);
            }
        }
        // This is checked word by word in order, so "--bogus --help" is refused at --bogus, while
        // "--help --bogus" prints help.
        if (name == helpRow.name || name == versionRow.name) {
            if (inlineValue)
                return { Outcome::Refused, std::string(name) + " takes no value" };
            return { name == helpRow.name ? Outcome::Help : Outcome::Version, {} };
        }
        auto row = std::find_if(program.table.begin(), program.table.end(), [&](const Option& o) { return o.name == name; });
        if (row == program.table.end()) {
            if (!argument.starts_with("-"))
                return { Outcome::Refused, "unexpected argument " + quoted(argument) };
            return { Outcome::Refused, "unknown option " + std::string(name) };
        }
        std::string_view value;
        // A row with no value name is a switch: its checker gets an empty value, and "--name=x" is
        // refused.
        if (row->valueName.empty()) {
            if (inlineValue)
                return { Outcome::Refused, std::string(name) + " takes no value" };
        } else if (inlineValue) {
            value = *inlineValue;
        } else {
            // The next word is the value, unless it is another option: "--bundle --screen 1x1"
            // is a forgotten value, not a bundle named "--screen".
            if (i + 1 >= arguments.size() || !arguments[i + 1] || std::string_view(arguments[i + 1]).starts_with("--"))
                return { Outcome::Refused, std::string(name) + " needs a value: " + std::string(row->expects) };
            // The ++i consumes the value word so the loop skips it. Only a "--" prefix is refused
            // as a value, so "-5" can be taken.
            value = arguments[++i];
        }
        std::string problem;
        // When the checker has something more specific to say, its problem text wins over the
        // generic line built from what the option expects.
        if (!row->apply(value, launch, problem)) {
            if (!problem.empty())
                return { Outcome::Refused, std::string(name) + ": " + quoted(value) + " " + problem };
            return { Outcome::Refused, std::string(name) + ": bad value " + quoted(value) + " (takes " + std::string(row->expects) + ")" };
        }
    }
    // Run is returned only when every word was accepted; an empty argument list runs with
    // LaunchOptions left as the caller passed them.
    return { Outcome::Run, {} };
}

} // namespace commandline
