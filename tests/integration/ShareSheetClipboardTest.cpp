// The share sheet's copy on the desktop: the link lands on the real GTK clipboard, readable in
// this process and by another X client (a child process asks the X server while this process,
// the selection's owner, keeps its main loop running to answer).
#include "gtk/GLibRunLoop.h"
#include "gtk/GObjectHandles.h"
#include "gtk/GtkPasteboard.h"
#include "support/GtkTestLoop.h"
#include "ui/ActivityViewController.h"

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* childMarker = "SITESHELL_CLIPBOARD_CHILD_EXPECTS";

std::optional<std::string> clipboardText()
{
    gtkbackend::GUniquePtr<gchar> text(gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD)));
    if (!text)
        return std::nullopt;
    return std::string(text.get());
}

class ShareSheetClipboard : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "needs a display";
        testsupport::mainLoop();
        // The pasteboard of the process is put back: later tests in the same process may use the
        // one the desktop backend installed.
        m_kept = ui::Pasteboard::install(std::make_shared<gtkbackend::GtkPasteboard>());
        ui::ActivityViewController::setPerformer({});
    }
    void TearDown() override { ui::Pasteboard::install(std::move(m_kept)); }

    // Copies through the sheet, as a tap on "Copy Link" does.
    void copyThroughSheet(const std::string& url)
    {
        auto sheet = ui::ActivityViewController::make({ ui::ActivityItem::withText("siteshell"), ui::ActivityItem::withURL(url) });
        std::vector<std::pair<std::optional<std::string>, bool>> outcomes;
        sheet->setCompletionWithItemsHandler([&](std::optional<std::string> type, bool completed) { outcomes.emplace_back(type, completed); });
        ASSERT_TRUE(sheet->chooseActivity(ui::ActivityType::CopyToPasteboard));
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes[0].first, std::optional<std::string>(ui::ActivityType::CopyToPasteboard));
        EXPECT_TRUE(outcomes[0].second);
    }

private:
    std::shared_ptr<ui::Pasteboard> m_kept;
};

TEST_F(ShareSheetClipboard, CopyPutsTheLinkOnTheClipboard)
{
    const std::string urls[] = { "http://127.0.0.1:8080/a?b=1&c=%E4%B8%AD", "http://127.0.0.1/中文/页面" };
    for (auto& url : urls) {
        copyThroughSheet(url);
        EXPECT_EQ(clipboardText(), std::optional<std::string>(url));
        EXPECT_EQ(ui::Pasteboard::general().string(), std::optional<std::string>(url));
    }
}

// Runs in the child only (disabled in the suite's own list): reads the clipboard over X.
TEST(ShareSheetClipboardChild, DISABLED_ReadsTheLinkOverX)
{
    const char* expected = std::getenv(childMarker);
    if (!expected)
        GTEST_SKIP() << "runs only in the child process that ShareSheetClipboard starts";
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    EXPECT_EQ(clipboardText(), std::optional<std::string>(expected));
}

TEST_F(ShareSheetClipboard, AnotherClientReadsTheCopiedLink)
{
    const std::string url = "http://127.0.0.1:9/shared?from=" + std::to_string(::getpid());
    copyThroughSheet(url);

    std::string marker = std::string(childMarker) + "=" + url;
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        if (std::string(*entry).rfind(childMarker, 0))
            environment.push_back(*entry);
    }
    environment.push_back(marker);
    std::vector<char*> envp;
    for (auto& text : environment)
        envp.push_back(text.data());
    envp.push_back(nullptr);
    std::string self = std::filesystem::read_symlink("/proc/self/exe");

    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::execle(self.c_str(), "integration_tests", "--gtest_also_run_disabled_tests", "--gtest_filter=ShareSheetClipboardChild.*",
            static_cast<char*>(nullptr), envp.data());
        ::_exit(127);
    }
    // Keep answering the selection requests until the child is done.
    int status = 0;
    bool exited = false;
    testsupport::runUntil([&] { return exited = exited || ::waitpid(child, &status, WNOHANG) == child; }, 60);
    if (!exited) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    ASSERT_TRUE(exited) << "the child never finished";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
}

} // namespace
