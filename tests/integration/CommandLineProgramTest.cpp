// The real program's command line: a refused one ends with status 2, one line naming the
// option, and the usage, before any window; --help and --version print and exit 0.
#include "app/CommandLine.h"
#include "common/CaseName.h"
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

namespace {

testsupport::CommandRun runProgram(const std::vector<std::string>& arguments)
{
    return testsupport::runCommand(SITESHELL_BINARY, arguments, true);
}

struct RefusalCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* line;
};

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
    EXPECT_EQ(run.err, std::string(GetParam().line) + "\n" + commandline::usage());
    EXPECT_EQ(run.out, "");
}

INSTANTIATE_TEST_SUITE_P(Arguments, CommandLineRefusal, testing::ValuesIn(refusalCases), testsupport::CaseName());

TEST(CommandLineProgram, HelpAndVersionPrintAndExitZero)
{
    auto help = runProgram({ "--help" });
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, commandline::usage());
    EXPECT_EQ(help.err, "");

    // --help wins over what follows it, even a word the table does not know.
    EXPECT_EQ(runProgram({ "--help", "--bogus" }).status, 0);

    auto version = runProgram({ "--version" });
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, commandline::version() + "\n");
    EXPECT_EQ(version.out.rfind("siteshell ", 0), 0u);
    EXPECT_GT(version.out.size(), std::string("siteshell \n").size());
}
