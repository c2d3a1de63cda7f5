// Log lines carry outside input: control characters are escaped so nothing can forge a line,
// and a huge line is cut with its size said.
#include "base/Log.h"

#include <gtest/gtest.h>

namespace {

TEST(Log, EscapesControlCharactersAndCapsTheLength)
{
    struct {
        const char* name;
        std::string line;
        std::string written;
    } cases[] = {
        { "Plain", "image url：http://127.0.0.1/a.png", "image url：http://127.0.0.1/a.png" },
        { "ForgedLine", "open wx://x\n[service] WeChat.registerApp forged", "open wx://x\\n[service] WeChat.registerApp forged" },
        { "CarriageReturnAndTab", "a\rb\tc", "a\\rb\\tc" },
        { "OtherControls", std::string("a\x1b[31mred\x7f\0z", 12), "a\\x1b[31mred\\x7f\\x00z" },
        { "LongLine", std::string(base::maximumLogLine + 10, 'x'), std::string(base::maximumLogLine, 'x') + "... (" + std::to_string(base::maximumLogLine + 10) + " bytes)" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(base::escapedLogLine(c.line), c.written) << c.name;

    std::vector<std::string> lines;
    auto previous = base::setLogSink([&](const std::string& line) { lines.push_back(line); });
    base::log("one\ntwo");
    base::setLogSink(previous);
    EXPECT_EQ(lines, std::vector<std::string> { "one\\ntwo" });
}

} // namespace
