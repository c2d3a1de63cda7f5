// The guide's video on the desktop: GStreamer plays a clip made here (moving JPEG in AVI) into
// the player's view, frame after frame, and starts it again at its end; a file that is no movie
// and a missing file leave the start button over black and say so once in the log.
#include "common/ScratchFolder.h"
#include "gtk/GObjectHandles.h"
#include "common/CapturedLog.h"
#include "support/GtkTestLoop.h"

#include "common/CaseName.h"

#include "base/Log.h"
#include "chrome/VHGuidePageHUD.h"
#include "ui/Button.h"
#include "ui/MoviePlayerController.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Encodes `frames` red frames of 64 x 48 at 30 a second; false when this machine cannot.
bool makeClip(const fs::path& path, int frames)
{
    if (!gst_init_check(nullptr, nullptr, nullptr))
        return false;
    const std::string description = "videotestsrc num-buffers=" + std::to_string(frames)
        + " pattern=red ! video/x-raw,width=64,height=48,framerate=30/1 ! jpegenc ! avimux ! filesink location=\"" + path.string() + "\"";
    gtkbackend::GUniqueOutPtr<GError> error;
    GstElement* pipeline = gst_parse_launch(description.c_str(), error.outPtr());
    if (!pipeline)
        return false;
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* message = gst_bus_timed_pop_filtered(bus, 20 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool finished = message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    if (message)
        gst_message_unref(message);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return finished && fs::file_size(path) > 0;
}

class MoviePlayback : public testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs a display (ctest runs under xvfb-run)";
        ASSERT_TRUE(testsupport::installGtkBackend());
        m_scratch.emplace("siteshell-movie");
        m_root = m_scratch->path();
        m_logged.clear();
    }
    size_t failureLines() const { return m_logged.countMentioning("cannot be played"); }

    std::optional<testsupport::ScratchFolder> m_scratch;
    fs::path m_root;
    testsupport::CapturedLog m_logged;
};

TEST_F(MoviePlayback, GuideVideoPlaysItsFramesAndLoops)
{
    const fs::path clip = m_root / "intro.avi";
    ASSERT_TRUE(makeClip(clip, 6)) << "GStreamer could not encode the test clip";
    auto guide = VHGuidePageHUD::vh_initWithFrame({ 0, 0, 320, 480 }, clip.string());
    auto player = guide->playerController();
    ASSERT_NE(player, nullptr);

    // Count the frames the view is given: six a pass, so more than twelve means it started again.
    int frames = 0;
    std::shared_ptr<ui::Image> last;
    ASSERT_TRUE(testsupport::runUntil([&] {
        auto current = player->view()->currentFrame();
        if (current && current != last) {
            last = current;
            ++frames;
        }
        return frames > 12 || !player->failureReason().empty();
    },
        20))
        << "frames seen: " << frames;
    EXPECT_EQ(player->failureReason(), "");
    EXPECT_TRUE(player->isPlaying());
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->pixelWidth(), 64);
    EXPECT_EQ(last->pixelHeight(), 48);
    // Red, give or take the JPEG coding.
    const std::uint32_t pixel = last->pixels()[size_t(24 * 64 + 32)];
    EXPECT_GT((pixel >> 16) & 0xFF, 200u);
    EXPECT_LT((pixel >> 8) & 0xFF, 60u);
    EXPECT_LT(pixel & 0xFF, 60u);
    EXPECT_EQ(failureLines(), 0u);

    // Dismissed, the guide stops its player: nothing plays on.
    guide->buttonClick(nullptr);
    ASSERT_TRUE(testsupport::runUntil([&] { return !player->isPlaying(); }, 5));
}

struct UnplayableCase {
    const char* name;
    const char* file;
    const char* contents; // nullptr: no file at all
};

class UnplayableMovie : public MoviePlayback, public testing::WithParamInterface<UnplayableCase> { };

TEST_P(UnplayableMovie, ShowsTheStartButtonOverBlackAndLogsOnce)
{
    const auto& c = GetParam();
    const fs::path path = m_root / c.file;
    if (c.contents)
        std::ofstream(path, std::ios::binary) << c.contents;
    auto guide = VHGuidePageHUD::vh_initWithFrame({ 0, 0, 320, 480 }, path.string());
    auto player = guide->playerController();
    ASSERT_TRUE(testsupport::runUntil([&] { return !player->failureReason().empty(); }, 10));
    testsupport::runUntil([] { return false; }, 0.3);
    EXPECT_EQ(failureLines(), 1u);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->view()->currentFrame(), nullptr);
    EXPECT_EQ(player->view()->backgroundColor(), ui::Color::black());
    ASSERT_NE(guide->startButton(), nullptr);
    EXPECT_EQ(guide->startButton()->currentTitle(), "开始体验");
}

INSTANTIATE_TEST_SUITE_P(Files, UnplayableMovie, testing::Values(UnplayableCase { "not_a_movie", "intro.mp4", "this is plain text, not a movie" }, UnplayableCase { "missing_file", "absent.avi", nullptr }),
    testsupport::CaseName {});

} // namespace
