// A home address on a port the engine will not use: on every page type the load ends as a
// failed one, so the program's first load is over, and one line names the address and why.
#include "common/CaseName.h"
#include "support/Files.h"
#include "support/ProgramFixture.h"
#include "support/ProgramRun.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

struct RefusedCase {
    const char* name;
    int webViewType;
    const char* address;
    std::vector<std::string> arguments;
};

class RefusedAddress : public testsupport::ProgramFixture, public testing::WithParamInterface<RefusedCase> { };

TEST_P(RefusedAddress, EndsTheLoadAsFailedAndSaysSo)
{
    const auto& c = GetParam();
    nlohmann::json config = { { "url", c.address }, { "name", "Refused" }, { "webViewType", c.webViewType }, { "loadingAnimationType", 1 } };
    testsupport::writeFile(m_root / "bundle" / "config.json", config.dump());
    ASSERT_EQ(testsupport::runProgramWithScreenshot(m_root, 90, m_root / "errors.log", c.arguments), 0) << testsupport::readFile(m_root / "errors.log");
    const std::string log = testsupport::readFile(m_root / "errors.log");
    EXPECT_NE(log.find(std::string("web view: ") + c.address + " did not load: Not allowed to use restricted network port"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(PageTypes, RefusedAddress,
    testing::Values(
        RefusedCase { "web_kit_page", 0, "http://127.0.0.1:9/", {} },
        RefusedCase { "legacy_page", 2, "http://127.0.0.1:1/", {} },
        RefusedCase { "in_app_browser_page", 1, "http://127.0.0.1:6000/", { "--ios", "9.0" } }),
    testsupport::CaseName());

} // namespace
