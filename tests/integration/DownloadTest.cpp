// Downloads a page starts, through the real program and engine: a link with `download` and an
// answer sent as an attachment, both suggesting the name of a file that is in the download
// folder already, are saved beside it under names of their own and told in the overlay and the
// log; a download folder that cannot be made fails with the reason and writes nothing.
#include "support/Files.h"
#include "support/LocalHttpServer.h"
#include "support/ProgramFixture.h"
#include "support/RunningProgram.h"
#include "support/Screenshot.h"
#include "support/WindowGrab.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using testsupport::HttpResponse;
using testsupport::RunningProgram;

namespace {

// The page starts both downloads itself once it has loaded: the link first, then the
// attachment.
const char* page = R"(<html><body style="background: white">
<a id="link" href="/files/plain.txt" download="report.txt">report</a>
<script>
window.addEventListener('load', () => {
    document.getElementById('link').click();
    setTimeout(() => { location.href = '/attachment'; }, 300);
});
</script></body></html>)";

size_t occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class PageDownload : public testsupport::ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        if (IsSkipped())
            return;
        m_server.setResponse("/", HttpResponse(page));
        m_server.setResponse("/files/plain.txt", HttpResponse("link body", 200, "text/plain"));
        m_server.setResponse("/attachment", HttpResponse("attachment body", 200, "application/octet-stream").withHeader("Content-Disposition", "attachment; filename=\"report.txt\""));
        testsupport::writeFile(m_root / "bundle/config.json", R"({ "name": "Files", "url": ")" + m_server.url("/") + R"(" })");
    }

    RunningProgram::Environment environment(const fs::path& downloads) const
    {
        return { { "XDG_DOWNLOAD_DIR", downloads.string() }, { "XDG_CONFIG_HOME", (m_root / "config").string() },
            { "XDG_DATA_HOME", (m_root / "data").string() }, { "XDG_CACHE_HOME", (m_root / "cache").string() } };
    }

    testsupport::LocalHttpServer m_server;
};

TEST_F(PageDownload, IsSavedBesideAFileOfTheSameNameAndTold)
{
    const fs::path downloads = m_root / "Downloads";
    testsupport::writeFile(downloads / "report.txt", "the user's own");
    RunningProgram app(arguments(), environment(downloads), m_root / "app.txt");
    ASSERT_TRUE(app.waitForLog("download saved to ", 60)) << app.log();
    // The overlay over the page while it tells the first.
    const std::string shot = (m_root / "shot.png").string();
    EXPECT_TRUE(testsupport::waitForPictureOfProcess(app.pid(), shot, [](const testsupport::Screenshot& picture) { return picture.darkPixels(137, 283, 237, 383) > 2000; }, 5))
        << "a dark box in the middle of the white page";
    for (int waited = 0; waited < 300 && occurrences(app.log(), "download saved to ") < 2; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string log = app.log();
    app.stop();

    EXPECT_EQ(testsupport::readFile(downloads / "report.txt"), "the user's own") << "never replaced";
    std::vector<std::string> saved { testsupport::readFile(downloads / "report (1).txt"), testsupport::readFile(downloads / "report (2).txt") };
    std::sort(saved.begin(), saved.end());
    EXPECT_EQ(saved, (std::vector<std::string> { "attachment body", "link body" })) << log;
    EXPECT_EQ(occurrences(log, "download saved to " + (downloads / "report (1).txt").string() + "\n"), 1u) << log;
    EXPECT_EQ(occurrences(log, "download saved to " + (downloads / "report (2).txt").string() + "\n"), 1u) << log;
    size_t files = 0;
    for ([[maybe_unused]] auto& entry : fs::directory_iterator(downloads))
        ++files;
    EXPECT_EQ(files, 3u) << "nothing else, no partial file";
    EXPECT_FALSE(fs::exists(m_root / "report.txt"));
}

TEST_F(PageDownload, ToAFolderThatCannotBeMadeFailsWithTheReasonAndWritesNothing)
{
    // The download folder would be inside a file.
    testsupport::writeFile(m_root / "taken", "a file");
    const fs::path downloads = m_root / "taken" / "Downloads";
    RunningProgram app(arguments(), environment(downloads), m_root / "app.txt");
    const std::string line = "download failed: report.txt: " + downloads.string() + ": Not a directory\n";
    ASSERT_TRUE(app.waitForLog(line, 60)) << app.log();
    for (int waited = 0; waited < 300 && occurrences(app.log(), line) < 2; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string log = app.log();
    app.stop();
    EXPECT_EQ(occurrences(log, line), 2u) << log;
    EXPECT_EQ(log.find("download saved"), std::string::npos) << log;
    for (auto& entry : fs::recursive_directory_iterator(m_root))
        EXPECT_EQ(entry.path().filename().string().find("report"), std::string::npos) << entry.path();
}

} // namespace
