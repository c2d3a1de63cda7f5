// The example bundle under examples/ runs in the real program to its first page: on a first
// launch (guide pages) and on the launch after it (splash), its site served by a local server.
#include "support/Files.h"
#include "support/LocalHttpServer.h"
#include "support/ProgramFixture.h"
#include "support/ProgramRun.h"
#include "support/Screenshot.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using testsupport::LocalHttpServer;

namespace {

const std::filesystem::path example = std::filesystem::path(SITESHELL_SOURCE_DIR) / "examples" / "field-notes";

class ExampleBundle : public testsupport::ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        if (IsSkipped())
            return;
        std::filesystem::remove_all(m_root / "bundle");
        std::filesystem::copy(example, m_root / "bundle", std::filesystem::copy_options::recursive);
    }

    // Points the bundle's home address at the local server, keeping the rest as shipped but
    // the splash time: long enough that the splash is still up when the first page has loaded.
    void serveFrom(const LocalHttpServer& server)
    {
        auto config = nlohmann::json::parse(testsupport::readFile(m_root / "bundle" / "config.json"));
        config["url"] = server.url("/index.html");
        config["splashTime"] = 60;
        testsupport::writeFile(m_root / "bundle" / "config.json", config.dump(4));
    }

    nlohmann::json defaults() const
    {
        return nlohmann::json::parse(testsupport::readFile(m_root / "config" / "siteshell" / "com.example.siteshell.fieldnotes.json"), nullptr, false);
    }

};

} // namespace

TEST_F(ExampleBundle, RunsToItsFirstPageOnTheFirstAndTheNextLaunch)
{
    LocalHttpServer server(example / "site");
    serveFrom(server);

    // First launch: the first guide page covers the window, and the flag that says the guide
    // was shown is kept.
    ASSERT_EQ(testsupport::runProgramWithScreenshot(m_root, 120), 0);
    EXPECT_FALSE(server.requestsFor("/index.html").empty());
    {
        testsupport::Screenshot shot((m_root / "shot.png").string());
        ASSERT_TRUE(shot.valid());
        EXPECT_EQ(shot.at(187, 300), (testsupport::Rgb { 0xA5, 0xD6, 0xA7 })) << "the circle of guide0@2x.png";
        EXPECT_EQ(shot.at(30, 400), (testsupport::Rgb { 0x2E, 0x7D, 0x32 })) << "the ground of guide0@2x.png";
    }
    auto flags = defaults();
    ASSERT_TRUE(flags.is_object());
    EXPECT_EQ(flags.value("VFirstView", false), true) << flags.dump();

    // Next launch: the first page loads as before, under the splash's launch image.
    std::filesystem::remove(m_root / "shot.png");
    size_t before = server.requestsFor("/index.html").size();
    ASSERT_EQ(testsupport::runProgramWithScreenshot(m_root, 120), 0);
    EXPECT_GT(server.requestsFor("/index.html").size(), before);
    testsupport::Screenshot shot((m_root / "shot.png").string());
    ASSERT_TRUE(shot.valid());
    EXPECT_EQ(shot.at(187, 220), (testsupport::Rgb { 0xC8, 0xE6, 0xC9 })) << "the circle of LaunchImage-800-667h@2x.png";
    EXPECT_EQ(shot.at(30, 600), (testsupport::Rgb { 0x1B, 0x5E, 0x20 })) << "the ground of LaunchImage-800-667h@2x.png";
}
