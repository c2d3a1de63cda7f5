// The decoded-image budget: reservations that fit and ones that would pass it (refused with one
// line), bytes given back when a reservation or the image holding it goes, and decoded images
// that take their pixels from the process's budget and show as absent when it is spent; a
// scaled decode takes room for the whole image unless its decoder shrinks while it reads.
#include "common/CaseName.h"
#include "common/CapturedLog.h"
#include "../support/DeclaredSizeDecoder.h"

#include "ui/DecodedImageBudget.h"
#include "ui/Image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

namespace {

constexpr std::uint64_t MB = 1 << 20;

// One step: reserve a bitmap of that size (kept), or let go of an earlier step's reservation.
struct BudgetStep {
    int width;
    int height;
    bool granted;
    std::uint64_t inUseAfter;
    int release { -1 }; // the step whose reservation goes instead, when not -1
};

struct BudgetCase {
    const char* name;
    std::uint64_t limit;
    std::vector<BudgetStep> steps;
};

class Budget : public testing::TestWithParam<BudgetCase> { };

TEST_P(Budget, GrantsWhatFitsRefusesWhatWouldPassAndTakesBackWhatIsFreed)
{
    testsupport::CapturedLog logged;
    ui::DecodedImageBudget budget(GetParam().limit);
    std::vector<std::optional<ui::DecodedImageBudget::Reservation>> held;
    size_t refusals = 0;
    for (size_t i = 0; i < GetParam().steps.size(); ++i) {
        const BudgetStep& step = GetParam().steps[i];
        if (step.release >= 0) {
            held.at(size_t(step.release)).reset();
            held.emplace_back();
        } else {
            held.push_back(budget.reserve(step.width, step.height, "step " + std::to_string(i)));
            EXPECT_EQ(held.back().has_value(), step.granted) << "step " << i;
            refusals += step.granted ? 0 : 1;
        }
        EXPECT_EQ(budget.bytesInUse(), step.inUseAfter) << "step " << i;
    }
    // One line for each refusal, naming what was refused.
    EXPECT_EQ(logged.lines().size(), refusals);
    for (const auto& line : logged.lines())
        EXPECT_NE(line.find("would pass the decoded-image budget"), std::string::npos) << line;
    held.clear();
    EXPECT_EQ(budget.bytesInUse(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Budget,
    testing::Values(
        BudgetCase { "ExactlyTheBudgetFits", 4 * MB, { { 1024, 1024, true, 4 * MB }, { 1, 1, false, 4 * MB } } },
        BudgetCase { "OneImageAboveTheBudget", 4 * MB, { { 1025, 1024, false, 0 }, { 512, 512, true, MB } } },
        BudgetCase { "TheSecondWouldPass", 6 * MB, { { 1024, 1024, true, 4 * MB }, { 1024, 1024, false, 4 * MB }, { 512, 1024, true, 6 * MB } } },
        BudgetCase { "FreedBytesComeBack", 6 * MB, { { 1024, 1024, true, 4 * MB }, { 1024, 1024, false, 4 * MB }, { 0, 0, true, 0, 0 }, { 1024, 1024, true, 4 * MB } } },
        BudgetCase { "HugeSidesDoNotWrap", std::uint64_t(192) * MB, { { 2'000'000'000, 2'000'000'000, false, 0 }, { 6000, 6000, true, 144'000'000 } } },
        BudgetCase { "TheProcessBudgetHoldsFiveFullScreens", ui::decodedImageBudgetBytes, { { 1242, 2688, true, 13'353'984 }, { 1242, 2688, true, 26'707'968 }, { 1242, 2688, true, 40'061'952 }, { 1242, 2688, true, 53'415'936 }, { 1242, 2688, true, 66'769'920 }, { 8192, 4200, false, 66'769'920 } } }),
    testsupport::CaseName());

TEST(DecodedImages, HoldTheirPixelsInTheProcessBudgetUntilTheLastCopyGoes)
{
    auto decoder = std::make_shared<imagetest::DeclaredSizeDecoder>();
    ui::ImageDecoder::install(decoder);
    auto& budget = ui::DecodedImageBudget::process();
    const std::uint64_t before = budget.bytesInUse();

    auto image = ui::Image::imageWithData(imagetest::pngHeader(300, 200));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(budget.bytesInUse(), before + 300 * 200 * 4);
    // Copies share the bitmap: no second share of the budget.
    auto copy = image->imageWithRenderingMode(ui::Image::RenderingMode::AlwaysTemplate);
    EXPECT_EQ(budget.bytesInUse(), before + 300 * 200 * 4);
    image.reset();
    EXPECT_EQ(budget.bytesInUse(), before + 300 * 200 * 4);
    copy.reset();
    EXPECT_EQ(budget.bytesInUse(), before);

    // With the budget all but spent, an image that would pass it is not decoded: it is absent,
    // and it is decoded once the room is back.
    testsupport::CapturedLog logged;
    auto filler = budget.reserve(1, int((budget.limit() - budget.bytesInUse()) / 4 - 100), "filler");
    ASSERT_TRUE(filler.has_value());
    const int decodesBefore = decoder->decodes;
    EXPECT_EQ(ui::Image::imageWithData(imagetest::pngHeader(20, 20)), nullptr);
    EXPECT_EQ(decoder->decodes, decodesBefore);
    ASSERT_EQ(logged.lines().size(), 1u);
    EXPECT_EQ(logged.lines()[0].rfind("image refused: 20 x 20 pixels", 0), 0u) << logged.lines()[0];
    filler.reset();
    EXPECT_NE(ui::Image::imageWithData(imagetest::pngHeader(20, 20)), nullptr);
    EXPECT_EQ(budget.bytesInUse(), before);
    ui::ImageDecoder::install(nullptr);
}

struct ScaledDecodeCase {
    const char* name;
    bool shrinksWhileReading;
    bool decoded;
};

class ScaledDecodeBudget : public testing::TestWithParam<ScaledDecodeCase> { };

TEST_P(ScaledDecodeBudget, NeedsRoomForWhatTheDecoderHoldsOnTheWay)
{
    auto decoder = std::make_shared<imagetest::DeclaredSizeDecoder>();
    decoder->shrinksWhileReading = GetParam().shrinksWhileReading;
    ui::ImageDecoder::install(decoder);
    auto& budget = ui::DecodedImageBudget::process();
    const std::uint64_t before = budget.bytesInUse();
    testsupport::CapturedLog logged;
    // Room for 8 MB: a 4000 x 4000 image takes 64 MB whole, well under one at icon size.
    auto filler = budget.reserve(1, int((budget.limit() - before - 8 * MB) / 4), "filler");
    ASSERT_TRUE(filler.has_value());

    auto image = ui::Image::imageWithData(imagetest::pngHeader(4000, 4000), 1, ui::Size { 100, 100 });
    EXPECT_EQ(image != nullptr, GetParam().decoded);
    if (image) {
        EXPECT_LT(image->pixelWidth(), 4000);
        EXPECT_EQ(budget.bytesInUse(), before + filler->bytes() + ui::DecodedImageBudget::bytesFor(image->pixelWidth(), image->pixelHeight()));
    }
    image.reset();
    filler.reset();
    EXPECT_EQ(budget.bytesInUse(), before);
    ui::ImageDecoder::install(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Decoders, ScaledDecodeBudget,
    testing::Values(ScaledDecodeCase { "ShrinkingWhileReading", true, true }, ScaledDecodeCase { "DecodingWholeFirst", false, false }),
    testsupport::CaseName());

} // namespace
