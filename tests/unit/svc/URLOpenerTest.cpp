// Opening URLs with the system goes through the installed opener.
#include "SvcFixture.h"
#include "common/CaseName.h"

#include "ui/Application.h"

#include <optional>

using namespace svctest;

namespace {

struct OpenCase {
    const char* url;
    // Whether the test's opener handles this URL's scheme.
    bool handled;
};

std::string caseName(const OpenCase& c)
{
    return c.url;
}

class ApplicationOpenURL : public ServiceTest, public testing::WithParamInterface<OpenCase> { };

TEST_P(ApplicationOpenURL, ForwardsToTheOpener)
{
    m_opener->setHandledSchemes({ "tel", "abc" });
    auto& app = ui::Application::shared();
    EXPECT_EQ(app.canOpenURL(GetParam().url), GetParam().handled);

    std::optional<bool> completed;
    app.openURL(GetParam().url, base::Json::object(), [&](bool success) { completed = success; });
    // Every URL goes to the opener, whether it can handle it or not.
    EXPECT_EQ(m_opener->openedURLs(), std::vector<std::string> { GetParam().url });
    EXPECT_FALSE(completed) << "the completion runs on the main queue, later";
    m_loop->runPending();
    EXPECT_EQ(completed, GetParam().handled);

    // The older form hands over only what can be opened.
    m_opener->clear();
    // The older form returns the result synchronously and passes on only URLs that can be opened.
    EXPECT_EQ(app.openURL(GetParam().url), GetParam().handled);
    EXPECT_EQ(m_opener->openedURLs().size(), GetParam().handled ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(URLs, ApplicationOpenURL, testing::Values(OpenCase { "tel:+15550001", true }, OpenCase { "ABC://item/1", true }, OpenCase { "weixin://", false }, OpenCase { "https://example.test/", false }), testsupport::CaseName());

class NoOpener : public ServiceTest { };

TEST_F(NoOpener, OpensNothing)
{
    // With no opener installed, the completion still runs and reports false.
    ui::URLOpener::install(nullptr);
    std::optional<bool> completed;
    ui::Application::shared().openURL("https://example.test/", base::Json::object(), [&](bool success) { completed = success; });
    m_loop->runPending();
    EXPECT_EQ(completed, false);
    EXPECT_FALSE(ui::Application::shared().canOpenURL("https://example.test/"));
}

} // namespace
