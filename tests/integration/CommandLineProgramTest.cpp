// The real program's command line: a refused one ends with status 2, one line naming the
// option, and the usage, before any window; --help and --version print and exit 0.
#include "app/CommandLine.h"
#include "common/CaseName.h"
#include "common/ScratchFolder.h"
#include "support/ProgramRun.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Every test here runs the binary at SITESHELL_BINARY and checks its status and its two output
// streams.
testsupport::CommandRun runProgram(const std::vector<std::string>& arguments)
{
    return testsupport::runCommand(SITESHELL_BINARY, arguments, true);
}

// Arguments the program must refuse, and the line it must print first on standard error.
struct RefusalCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* line;
};

// UnknownOptionWithValue shows the option is named without its "=value". AfterGoodOptions shows
// that valid options before a bad one do not change the refusal.
const RefusalCase refusalCases[] = {
    { "UnknownOption", { "--screeenshot", "out.png" }, "siteshell: unknown option --screeenshot" },
    { "UnknownOptionWithValue", { "--screeenshot=out.png" }, "siteshell: unknown option --screeenshot" },
    { "ShortOption", { "-h" }, "siteshell: unknown option -h" },
    { "StrayWord", { "resources" }, "siteshell: unexpected argument \"resources\"" },
    { "MissingValue", { "--screen" }, "siteshell: --screen needs a value: WIDTHxHEIGHT in points, such as 375x812" },
    { "BadValue", { "--idiom", "watch" }, "siteshell: --idiom: bad value \"watch\" (takes phone or pad)" },
    { "ValueOnHelp", { "--help=yes" }, "siteshell: --help takes no value" },
    { "AfterGoodOptions", { "--screen", "320x480", "--bogus" }, "siteshell: unknown option --bogus" },
};

class CommandLineRefusal : public testing::TestWithParam<RefusalCase> { };

} // namespace

TEST_P(CommandLineRefusal, EndsWithStatusTwoOneLineAndTheUsage)
{
    auto run = runProgram(GetParam().arguments);
    EXPECT_EQ(run.status, 2) << run.err;
    // Standard error must be exactly the line, a newline and the usage, so any extra message
    // breaks the test.
    EXPECT_EQ(run.err, std::string(GetParam().line) + "\n" + commandline::usage());
    EXPECT_EQ(run.out, "");
}

INSTANTIATE_TEST_SUITE_P(Arguments, CommandLineRefusal, testing::ValuesIn(refusalCases), testsupport::CaseName());

namespace {

// A push file that is no plain file of bounded size is refused at once, before any window and
// before any push is handed over, with what is wrong with it.
struct PushFileCase {
    const char* name;
    // Returns the path handed to --push. It is usually made inside the scratch folder, but it may
    // lie outside it, such as /dev/zero, or be the folder itself.
    std::function<std::filesystem::path(const std::filesystem::path& folder)> make;
    const char* fault;
};

const PushFileCase pushFileCases[] = {
    { "Fifo", [](const std::filesystem::path& folder) {
         auto path = folder / "push.fifo";
         ::mkfifo(path.c_str(), 0600);
         return path;
     },
        "is a FIFO, not a file" },
    { "EndlessDevice", [](const std::filesystem::path&) { return std::filesystem::path("/dev/zero"); }, "is a device, not a file" },
    { "AboveFourMegabytes", [](const std::filesystem::path& folder) {
         auto path = folder / "push.json";
         std::ofstream(path) << R"({"payload": {"aps": {"alert": "A"}}})";
         // Pads the valid JSON with zero bytes up to one byte above
         // commandline::maximumPushFileSize, so only the size is wrong. The expected text takes
         // that maximum to be 4194304.
         std::filesystem::resize_file(path, commandline::maximumPushFileSize + 1);
         return path;
     },
        "is larger than 4194304 bytes" },
    { "Folder", [](const std::filesystem::path& folder) { return folder; }, "is a directory" },
    { "Missing", [](const std::filesystem::path& folder) { return folder / "none.json"; }, "does not exist" },
    { "NotAPush", [](const std::filesystem::path& folder) {
         auto path = folder / "push.json";
         // Valid JSON but not a push; only the prefix of the fault is matched, not what follows
         // it.
         std::ofstream(path) << "[1, 2]";
         return path;
     },
        "is not a push file: " },
};

class PushFileRefusal : public testing::TestWithParam<PushFileCase> { };

} // namespace

TEST_P(PushFileRefusal, NamesTheFaultAndEndsWithStatusTwo)
{
    testsupport::ScratchFolder folder("push-file");
    auto path = GetParam().make(folder);
    auto run = runProgram({ "--push", path.string() });
    EXPECT_EQ(run.status, 2) << run.err;
    // The path is quoted as given, and the expected text is the start of the line.
    std::string line = "siteshell: --push: \"" + path.string() + "\" " + GetParam().fault;
    // rfind with position 0 tests that standard error begins with the line.
    EXPECT_EQ(run.err.rfind(line, 0), 0u) << run.err;
    // The usage needs only to appear somewhere in standard error after that line.
    EXPECT_NE(run.err.find(commandline::usage()), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Files, PushFileRefusal, testing::ValuesIn(pushFileCases), testsupport::CaseName());

TEST(CommandLineProgram, HelpAndVersionPrintAndExitZero)
{
    auto help = runProgram({ "--help" });
    EXPECT_EQ(help.status, 0);
    // --help sends the usage to standard output, whereas a refusal sends it to standard error.
    EXPECT_EQ(help.out, commandline::usage());
    EXPECT_EQ(help.err, "");

    // --help wins over what follows it, even a word the table does not know.
    EXPECT_EQ(runProgram({ "--help", "--bogus" }).status, 0);

    auto version = runProgram({ "--version" });
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, commandline::version() + "\n");
    // Whatever commandline::version() returns, the printed line must start with "siteshell " and
    // have something after it.
    EXPECT_EQ(version.out.rfind("siteshell ", 0), 0u);
    EXPECT_GT(version.out.size(), std::string("siteshell \n").size());
}
