// Where a page's download is saved and what the user is told: a name of its own in the download
// folder (made when missing), never one a file or a running download has; a folder that cannot
// take it is a failure with its reason; the overlay and one log line tell the outcome.
#include "common/CapturedLog.h"
#include "common/CaseName.h"
#include "common/ScratchFolder.h"
#include "ui/ProgressOverlay.h"
#include "wk/Downloads.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The download folder of the test's own, named by XDG_DOWNLOAD_DIR while the test runs.
class DownloadFolder : public testing::Test {
protected:
    void SetUp() override
    {
        const char* old = std::getenv("XDG_DOWNLOAD_DIR");
        m_saved = old ? std::optional<std::string>(old) : std::nullopt;
        ui::ProgressOverlay::reset();
    }
    void TearDown() override
    {
        if (m_saved)
            ::setenv("XDG_DOWNLOAD_DIR", m_saved->c_str(), 1);
        else
            ::unsetenv("XDG_DOWNLOAD_DIR");
        ui::ProgressOverlay::reset();
    }
    void useFolder(const fs::path& folder) { ::setenv("XDG_DOWNLOAD_DIR", folder.c_str(), 1); }

    testsupport::ScratchFolder m_scratch { "downloads" };
    std::optional<std::string> m_saved;
};

TEST_F(DownloadFolder, RunningDownloadsOfOneNameTakeNamesOfTheirOwnBesideTheFilesThere)
{
    const fs::path folder = m_scratch.path() / "Downloads";
    useFolder(folder);
    auto first = wk::Downloads::choose("report.pdf");
    EXPECT_EQ(first.path, folder / "report.pdf");
    EXPECT_TRUE(fs::is_directory(folder)) << "made when missing";
    std::ofstream(folder / "report (1).pdf") << "the user's own";
    auto second = wk::Downloads::choose("report.pdf");
    EXPECT_EQ(second.path, folder / "report (2).pdf") << "the first is running, the next is a file";
    fs::create_symlink(folder / "nowhere", folder / "report (3).pdf");
    EXPECT_EQ(wk::Downloads::choose("report.pdf").path, folder / "report (4).pdf") << "a dangling link is taken too";

    // A finished or failed download lets its claim go; only a file keeps a name.
    wk::Downloads::failed(first.path.string(), "gone");
    EXPECT_EQ(wk::Downloads::choose("report.pdf").path, folder / "report.pdf");
    EXPECT_EQ(fs::file_size(folder / "report (1).pdf"), std::string("the user's own").size());
}

struct OutcomeCase {
    const char* name;
    std::function<void(const fs::path& folder)> outcome;
    ui::ProgressOverlay::Kind kind;
    std::string status;
    std::string logLine; // {folder} stands for the folder
};

void PrintTo(const OutcomeCase& c, std::ostream* out) { *out << c.name; }

class DownloadOutcome : public DownloadFolder, public testing::WithParamInterface<OutcomeCase> { };

TEST_P(DownloadOutcome, IsToldInTheOverlayAndOneLogLine)
{
    const fs::path folder = m_scratch.path() / "Downloads";
    useFolder(folder);
    testsupport::CapturedLog log;
    GetParam().outcome(folder);
    EXPECT_EQ(ui::ProgressOverlay::kind(), GetParam().kind);
    EXPECT_EQ(ui::ProgressOverlay::status(), GetParam().status);
    std::string line = GetParam().logLine;
    line.replace(line.find("{folder}"), 8, folder.string());
    EXPECT_EQ(log.lines(), std::vector<std::string> { line });
}

INSTANTIATE_TEST_SUITE_P(Outcomes, DownloadOutcome,
    testing::Values(OutcomeCase { "Saved", [](const fs::path& folder) { wk::Downloads::saved(folder / "报告 (1).pdf"); },
                        ui::ProgressOverlay::Kind::Success, "已保存 报告 (1).pdf", "download saved to {folder}/报告 (1).pdf" },
        OutcomeCase { "FailedOnTheWay", [](const fs::path& folder) { wk::Downloads::failed((folder / "a.zip").string(), "Connection reset"); },
            ui::ProgressOverlay::Kind::Error, "Connection reset", "download failed: {folder}/a.zip: Connection reset" }),
    testsupport::CaseName());

// A folder that cannot be made or written: the download fails with the reason and no file.
struct UnwritableCase {
    const char* name;
    std::function<fs::path(const fs::path& scratch)> folder;
    std::string reason; // the end of the failure
};

void PrintTo(const UnwritableCase& c, std::ostream* out) { *out << c.name; }

class UnwritableFolder : public DownloadFolder, public testing::WithParamInterface<UnwritableCase> { };

TEST_P(UnwritableFolder, FailsWithTheReasonAndWritesNothing)
{
    const fs::path folder = GetParam().folder(m_scratch.path());
    useFolder(folder);
    auto destination = wk::Downloads::choose("report.pdf");
    EXPECT_TRUE(destination.path.empty());
    EXPECT_TRUE(destination.failure.ends_with(GetParam().reason)) << destination.failure;
    EXPECT_NE(destination.failure.find(folder.string()), std::string::npos) << destination.failure;
    EXPECT_FALSE(fs::exists(folder / "report.pdf"));
}

INSTANTIATE_TEST_SUITE_P(Folders, UnwritableFolder,
    testing::Values(UnwritableCase { "AFileInTheWay", [](const fs::path& scratch) {
                                        std::ofstream(scratch / "Downloads") << "x";
                                        return scratch / "Downloads"; }, "Not a directory" },
        UnwritableCase { "UnderAFile", [](const fs::path& scratch) {
            std::ofstream(scratch / "file") << "x";
            return scratch / "file" / "Downloads"; }, "Not a directory" }),
    testsupport::CaseName());

} // namespace
