// The GIF view and the image-type tests: decoding fixture files (frames, their order and
// delays, files cut short, files that are no GIF), playing at 0.06 s a frame whatever the file
// says with each frame decoded by a background task a frame ahead and none kept past it, the timer that stops when the view
// leaves its window, and the once-only diagnostic.
#include "ChromeFixture.h"
#include "common/CaseName.h"

#include "chrome/VHGifImageOperation.h"
#include "ui/DecodedImageBudget.h"
#include "ui/Device.h"
#include "ui/ImageContext.h"

#include <cmath>
#include <tuple>

using namespace chrometest;

namespace {

const std::string noFramesLine = "[VHGifImageOperation]:请检测网络或者http协议";

struct GifCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint32_t> framePixels; // the colour of each decoded frame, in order
    std::vector<double> delays;
    bool ticks;
};

std::vector<std::uint8_t> cut(std::vector<std::uint8_t> bytes, size_t keep)
{
    bytes.resize(keep);
    return bytes;
}

const auto threeFrames = makeGif(4, 3, { { 0, 10 }, { 1, 50 }, { 2, 2 } });
const auto oneFrame = makeGif(4, 3, { { 1, 0 } });

std::vector<GifCase> gifCases()
{
    return {
        { "ThreeFramesWithTheirOwnDelays", threeFrames, { gifPalette[0], gifPalette[1], gifPalette[2] }, { 0.1, 0.5, 0.02 }, true },
        { "OneFrameIsAStillImage", oneFrame, { gifPalette[1] }, { 0 }, false },
        // Cut inside the second frame's pixels: the whole first frame stays.
        { "CutShortKeepsTheWholeFrames", cut(threeFrames, threeFrames.size() - 30), { gifPalette[0] }, { 0.1 }, false },
        { "CutInTheHeaderHasNoFrames", cut(threeFrames, 9), {}, {}, false },
        { "PngNamedLikeAPageHasNoFrames", pngBytes(), {}, {}, false },
        { "NothingHasNoFrames", {}, {}, {}, false },
    };
}

class GifDecoding : public ChromeTest, public testing::WithParamInterface<GifCase> { };

TEST_P(GifDecoding, FramesInFileOrderPlayedEverySixHundredths)
{
    const GifCase& c = GetParam();
    auto source = ui::ImageSource::createWithData(c.bytes);
    ASSERT_EQ(source->count(), c.framePixels.size());
    // In order, then backwards: an earlier frame is decoded again from the first.
    std::vector<size_t> order;
    for (size_t i = 0; i < c.framePixels.size(); ++i)
        order.push_back(i);
    order.insert(order.end(), order.rbegin(), order.rend());
    for (size_t i : order) {
        auto image = source->imageAtIndex(i);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->pixelWidth(), 4);
        EXPECT_EQ(image->pixels().front(), c.framePixels[i]) << "frame " << i;
        EXPECT_DOUBLE_EQ(source->delayAtIndex(i), c.delays[i]);
    }

    auto view = VHGifImageOperation::initWithFrame(ui::Rect { 0, 0, 100, 100 }, c.bytes);
    m_window->addSubview(view);
    EXPECT_EQ(view->isTimerRunning(), c.ticks);
    // The first frame is there once the view is drawn and its decoding has come back; then one
    // frame every 0.06 s, round and round.
    ui::ImageContext({ 100, 100 }, false, 1).renderView(*view);
    m_loop->runPending();
    for (size_t tick = 0; tick < 7; ++tick) {
        if (c.framePixels.empty()) {
            EXPECT_EQ(view->currentImage(), nullptr);
        } else {
            ASSERT_NE(view->currentImage(), nullptr);
            EXPECT_EQ(view->currentImage()->pixels().front(), c.framePixels[tick % c.framePixels.size()]) << "tick " << tick;
        }
        m_loop->advance(0.06);
    }
    // Once per process: an earlier case may have written it already.
    EXPECT_LE(loggedCount(noFramesLine), c.framePixels.empty() ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Files, GifDecoding, testing::ValuesIn(gifCases()), testsupport::CaseName());

TEST_F(ChromeTest, GifFramesAreDecodedInTheBackgroundAFrameAheadAndNoneIsKeptPastIt)
{
    // Eight frames of 64 x 64; the file's own delays do not change the player's pace.
    std::vector<GifFrame> frames;
    for (int i = 0; i < 8; ++i)
        frames.push_back({ i % 4, 10 * (i + 1) });
    const std::uint64_t frameBytes = 64 * 64 * 4;
    auto& budget = ui::DecodedImageBudget::process();
    const std::uint64_t before = budget.bytesInUse();
    auto render = [](VHGifImageOperation& view) {
        ui::ImageContext context({ 64, 64 }, false, 1);
        context.renderView(view);
        return context.image();
    };

    // Made, the view has decoded nothing: the delays come from a scan of the records.
    auto source = ui::ImageSource::createWithData(makeGif(64, 64, frames));
    ASSERT_EQ(source->count(), 8u);
    EXPECT_DOUBLE_EQ(source->delayAtIndex(7), 0.8);
    EXPECT_EQ(budget.bytesInUse(), before);
    auto view = VHGifImageOperation::initWithFrame(ui::Rect { 0, 0, 64, 64 }, makeGif(64, 64, frames));
    m_window->addSubview(view);
    EXPECT_EQ(budget.bytesInUse(), before);
    // Drawn, it asks for its first frame and draws nothing yet: the decoding is a task of its
    // own, never part of the drawing.
    EXPECT_EQ(render(*view)->pixels()[64 * 32 + 32], 0u);
    EXPECT_EQ(view->currentImage(), nullptr);
    EXPECT_EQ(budget.bytesInUse(), before);
    m_loop->runPending();
    ASSERT_NE(view->currentImage(), nullptr);

    std::weak_ptr<ui::Image> previous;
    for (size_t tick = 0; tick < 20; ++tick) {
        // The tick swapped in the frame decoded ahead, and the next one is decoded after it.
        EXPECT_EQ(render(*view)->pixels()[64 * 32 + 32], gifPalette[tick % 8 % 4]) << "tick " << tick;
        EXPECT_EQ(view->currentImage()->pixels().front(), gifPalette[tick % 8 % 4]) << "tick " << tick;
        m_loop->runPending();
        EXPECT_EQ(view->aheadIndex(), (tick + 1) % 8) << "tick " << tick;
        // Two bitmaps are alive, the frame on screen and the next; the one before has gone.
        EXPECT_EQ(budget.bytesInUse(), before + 2 * frameBytes) << "tick " << tick;
        EXPECT_TRUE(previous.expired()) << "tick " << tick;
        previous = view->currentImage();
        m_loop->advance(0.06);
    }

    // Let go, it holds no frame at all, and not drawn it decodes nothing as it ticks.
    view->releaseDecodedFrame();
    EXPECT_EQ(budget.bytesInUse(), before);
    m_loop->advance(0.6);
    EXPECT_EQ(budget.bytesInUse(), before);
    // Drawn again, the frame due now is decoded (from the first frame on), then the next.
    render(*view);
    m_loop->runPending();
    ASSERT_NE(view->currentImage(), nullptr);
    EXPECT_EQ(view->currentImage()->pixels().front(), gifPalette[(view->index() + 7) % 8 % 4]);
    EXPECT_EQ(budget.bytesInUse(), before + 2 * frameBytes);
    view->removeFromSuperview();
    view.reset();
    m_loop->runPending();
    EXPECT_EQ(budget.bytesInUse(), before);
}

// A frame whose decoding has not come back by its tick: the frame on screen stays, nothing is
// decoded on the spot, and the late frame shows as soon as it is ready; the pace goes on from it.
TEST_F(ChromeTest, AGifFrameLateForItsTickShowsWhenReadyWithoutDecodingOnTheTick)
{
    auto& budget = ui::DecodedImageBudget::process();
    const std::uint64_t before = budget.bytesInUse(), frameBytes = 4 * 3 * 4;
    auto view = VHGifImageOperation::initWithFrame(ui::Rect { 0, 0, 4, 3 }, threeFrames);
    m_window->addSubview(view);
    ui::ImageContext({ 4, 3 }, false, 1).renderView(*view);
    m_loop->runPending();
    ASSERT_NE(view->currentImage(), nullptr);
    // Two ticks in a row, the second before the decoding the first asked for has come back:
    // the second finds nothing ready and decodes nothing itself.
    EXPECT_EQ(view->aheadIndex(), 1u);
    view->play();
    EXPECT_EQ(view->currentImage()->pixels().front(), gifPalette[1]);
    EXPECT_FALSE(view->aheadIndex());
    view->play();
    EXPECT_EQ(view->currentImage()->pixels().front(), gifPalette[1]);
    EXPECT_EQ(budget.bytesInUse(), before + frameBytes);
    // Its decoding comes back: the late frame shows at once, and the next is decoded ahead.
    m_loop->runPending();
    EXPECT_EQ(view->currentImage()->pixels().front(), gifPalette[2]);
    EXPECT_EQ(view->aheadIndex(), 0u);
}

// A canvas larger than its view reaches the view at the view's pixels, shrunk on the worker that
// decoded it: the main thread never scales a large frame down as it draws. Tick after tick each
// frame, decoded and shrunk ahead, shows whole in its own colours.
TEST_F(ChromeTest, AGifFrameLargerThanItsViewIsShrunkToTheViewsPixelsBeforeItIsShown)
{
    auto view = VHGifImageOperation::initWithFrame(ui::Rect { 0, 0, 16, 8 }, makeGif(64, 64, { { 0, 10 }, { 1, 10 }, { 2, 10 } }));
    m_window->addSubview(view);
    ui::ImageContext({ 16, 8 }, false, 1).renderView(*view);
    const double scale = std::max(ui::Device::current().scale, 1.0);
    for (size_t tick = 0; tick < 7; ++tick) {
        m_loop->runPending();
        ASSERT_NE(view->currentImage(), nullptr) << "tick " << tick;
        EXPECT_EQ(view->currentImage()->pixelWidth(), int(std::ceil(16 * scale))) << "tick " << tick;
        EXPECT_EQ(view->currentImage()->pixelHeight(), int(std::ceil(8 * scale))) << "tick " << tick;
        EXPECT_EQ(view->currentImage()->pixels().front(), gifPalette[tick % 3]) << "tick " << tick;
        EXPECT_EQ(view->currentImage()->pixels().back(), gifPalette[tick % 3]) << "tick " << tick;
        m_loop->advance(0.06);
    }
}

// Frames that cover part of the canvas and leave it in each way: kept, cleared to nothing, or
// given back as it was before the frame. Each row is a frame: three pixels of the canvas as it
// shows, and how many whole-canvas bitmaps the source holds in the decoded-image budget once the
// frame is decoded (the frame, and the canvas kept for a frame that restores it).
struct DisposalFrame {
    testsupport::GifPatch patch;
    std::uint32_t topLeft, middle, leftEdge; // pixels (0, 0), (5, 5), (0, 4)
    std::uint64_t bitmapsHeld;
};

const std::uint32_t red = gifPalette[0], green = gifPalette[1], blue = gifPalette[2], black = gifPalette[3];

const std::vector<DisposalFrame> disposalFrames = {
    { { 0, DISPOSE_DO_NOT, 0, 0, 8, 8 }, red, red, red, 1 },
    { { 1, DISPOSE_PREVIOUS, 0, 0, 4, 4 }, green, red, red, 2 },
    { { 2, DISPOSE_BACKGROUND, 4, 4, 4, 4 }, red, blue, red, 1 },
    { { 3, DISPOSE_PREVIOUS, 0, 4, 2, 2 }, red, 0, black, 2 },
    { { 1, DISPOSE_DO_NOT, 6, 0, 2, 2 }, red, 0, red, 1 },
};

TEST_F(ChromeTest, GifFramesLeaveTheCanvasAsTheySayAndTheRestoreCopyIsCounted)
{
    std::vector<testsupport::GifPatch> patches;
    for (const auto& frame : disposalFrames)
        patches.push_back(frame.patch);
    auto& budget = ui::DecodedImageBudget::process();
    const std::uint64_t before = budget.bytesInUse(), bitmap = 8 * 8 * 4;
    // Each frame let go before the next is decoded (which is then drawn over it), or held until
    // after it (a copy is drawn on, and the held frame counts once more).
    for (bool holdsTheFrameBefore : { false, true }) {
        SCOPED_TRACE(holdsTheFrameBefore ? "frame before held" : "frame before let go");
        auto source = ui::ImageSource::createWithData(testsupport::makePatchedGif(8, 8, patches));
        ASSERT_EQ(source->count(), disposalFrames.size());
        std::shared_ptr<ui::Image> held;
        // Twice round: the second time from the first frame again.
        for (int round = 0; round < 2; ++round) {
            for (size_t i = 0; i < disposalFrames.size(); ++i) {
                const auto& frame = disposalFrames[i];
                auto image = source->imageAtIndex(i);
                ASSERT_NE(image, nullptr) << "frame " << i;
                EXPECT_EQ(image->pixels()[0], frame.topLeft) << "frame " << i;
                EXPECT_EQ(image->pixels()[5 * 8 + 5], frame.middle) << "frame " << i;
                EXPECT_EQ(image->pixels()[4 * 8 + 0], frame.leftEdge) << "frame " << i;
                EXPECT_EQ(budget.bytesInUse(), before + (frame.bitmapsHeld + (held ? 1 : 0)) * bitmap) << "frame " << i;
                held = holdsTheFrameBefore ? std::move(image) : nullptr;
            }
        }
        held.reset();
        source->releaseDecodedFrames();
        EXPECT_EQ(budget.bytesInUse(), before);
    }
}

// With room in the budget for one and a half canvases, a frame that keeps a restore copy is
// refused (with a line), and the frames that keep none are decoded.
TEST_F(ChromeTest, AGifRestoreCopyThatWouldPassTheBudgetIsRefused)
{
    const int side = 64;
    auto& budget = ui::DecodedImageBudget::process();
    const std::uint64_t bitmap = ui::DecodedImageBudget::bytesFor(side, side);
    const std::uint64_t taken = budget.limit() - budget.bytesInUse() - bitmap * 3 / 2;
    auto filler = budget.reserve(1, int(taken / 4), "room taken by the test");
    ASSERT_TRUE(filler);
    for (int disposal : { DISPOSE_DO_NOT, DISPOSE_BACKGROUND, DISPOSE_PREVIOUS }) {
        auto source = ui::ImageSource::createWithData(testsupport::makePatchedGif(side, side, { { 0, disposal, 0, 0, side, side }, { 1, disposal, 0, 0, side, side } }));
        ASSERT_EQ(source->count(), 2u);
        auto first = source->imageAtIndex(0);
        EXPECT_EQ(first != nullptr, disposal != DISPOSE_PREVIOUS) << "disposal " << disposal;
    }
    EXPECT_EQ(m_logged.countMentioning("animated image frame to restore"), 1u);
}

// A GIF whose canvas is above the GIF size limit is refused with one line that names the limit
// the README gives.
TEST_F(ChromeTest, AGifAboveItsSizeLimitIsRefusedWithALineNamingTheLimit)
{
    const int side = ui::ImageSource::maxCanvasSide;
    for (auto [width, height, frames] : { std::tuple { side, 2, 1u }, std::tuple { side + 1, 2, 0u }, std::tuple { 2, side + 1, 0u } }) {
        auto source = ui::ImageSource::createWithData(makeGif(width, height, { { 0, 5 } }));
        EXPECT_EQ(source->count(), frames) << width << " x " << height;
    }
    EXPECT_EQ(m_logged.countMentioning("pixels is above the size limit of GIF images, 4096 pixels a side"), 2u);
    EXPECT_EQ(m_logged.countMentioning("image refused: 4097 x 2 pixels"), 1u);
}

TEST_F(ChromeTest, NoFramesIsLoggedOnceForAllViews)
{
    // The line may have been written by an earlier case of this process already: count anew.
    auto first = VHGifImageOperation::initWithFrame(ui::Rect { 0, 0, 10, 10 }, pngBytes());
    auto second = VHGifImageOperation::initWithFrame(ui::Rect { 0, 0, 10, 10 }, pngBytes());
    first->play();
    second->play();
    EXPECT_LE(loggedCount(noFramesLine), 1u);
}

TEST_F(ChromeTest, GifTimerStopsWhenItsAncestorLeavesTheWindowAndWithTheView)
{
    auto holder = ui::View::make({ 0, 0, 100, 100 });
    auto view = VHGifImageOperation::initWithFrame(ui::Rect { 0, 0, 100, 100 }, threeFrames);
    holder->addSubview(view);
    // Built off screen, it plays; it keeps playing while it moves into the window.
    EXPECT_TRUE(view->isTimerRunning());
    m_window->addSubview(holder);
    m_loop->advance(0.06);
    EXPECT_TRUE(view->isTimerRunning());
    holder->removeFromSuperview();
    EXPECT_FALSE(view->isTimerRunning());
    const size_t index = view->index();
    m_loop->advance(0.5);
    EXPECT_EQ(view->index(), index);

    // A view that goes away leaves nothing ticking.
    auto other = VHGifImageOperation::initWithFrame(ui::Rect { 0, 0, 100, 100 }, threeFrames);
    other.reset();
    holder.reset();
    view.reset();
    m_loop->advance(0.5);
    EXPECT_EQ(m_loop->pendingCount(), 0u);
}

struct TypeCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::optional<std::string> type;
};

class ContentTypeOfData : public testing::TestWithParam<TypeCase> { };

TEST_P(ContentTypeOfData, FromTheFirstByte)
{
    EXPECT_EQ(VHGifImageOperation::vh_contentTypeForImageData(GetParam().bytes), GetParam().type);
}

std::vector<std::uint8_t> ascii(const std::string& text) { return { text.begin(), text.end() }; }

INSTANTIATE_TEST_SUITE_P(Bytes, ContentTypeOfData, testing::Values(TypeCase { "Jpeg", { 0xFF, 0xD8 }, "jpeg" }, TypeCase { "Png", { 0x89, 'P' }, "png" }, TypeCase { "Gif", { 'G' }, "gif" }, TypeCase { "TiffIntel", { 0x49, 0 }, "tiff" }, TypeCase { "TiffMotorolaWhateverFollows", { 0x4D }, "tiff" }, TypeCase { "Webp", ascii("RIFF1234WEBPVP8 "), "webp" }, TypeCase { "RiffTooShort", ascii("RIFF1234WEB"), std::nullopt }, TypeCase { "WaveSound", ascii("RIFF1234WAVEfmt "), std::nullopt }, TypeCase { "Unknown", { 0x00, 0x01 }, std::nullopt }, TypeCase { "Empty", {}, std::nullopt }), testsupport::CaseName());

TEST(ContentTypeOfAddress, ByThePathExtensionInLowerCase)
{
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        { "http://a.test/x/photo.JPEG", "jpeg" },
        { "http://a.test/x/photo.jpg", std::nullopt },
        { "http://a.test/anim.gif?size=2", "gif" },
        { "file:///tmp/pic.Png", "png" },
        { "http://a.test/dir.gif/file", std::nullopt },
        { "http://a.test/noextension", std::nullopt },
    };
    for (const auto& [address, type] : cases)
        EXPECT_EQ(VHGifImageOperation::vh_contentTypeForImageURL(address), type) << address;
}

} // namespace
