// The image options of a long press: which sheet shows per configuration and image, and what
// each button does (save into the album, open the code's address, cancel).
#include "PageFixture.h"
#include "../support/QRImages.h"

#include "ui/ActionSheet.h"

using namespace pagetest;

namespace {

std::shared_ptr<ui::ActionSheet> visibleSheet(ui::Window& window)
{
    for (auto& view : window.subviews()) {
        if (auto sheet = std::dynamic_pointer_cast<ui::ActionSheet>(view); sheet && sheet->isVisible())
            return sheet;
    }
    return nullptr;
}

enum class Picture { HttpCode, EdgeCode, NoCode };

std::shared_ptr<ui::Image> picture(Picture kind)
{
    switch (kind) {
    case Picture::HttpCode: return qrtest::image(qrtest::encode("http://127.0.0.1/code", 4, 4), 30);
    // No quiet zone: the code's modules reach the image's edge.
    case Picture::EdgeCode: return qrtest::image(qrtest::encode("https://example.test/edge", 4, 0));
    case Picture::NoCode: return qrtest::plainImage(120, 90);
    }
    return nullptr;
}

struct SheetCase {
    const char* name;
    bool qr;
    Picture picture;
    const char* title;
    std::vector<std::string> buttons;
};

class ImageOptionSheet : public PageTestWithParam<SheetCase> { };

TEST_P(ImageOptionSheet, TitleAndButtons)
{
    const auto& c = GetParam();
    auto& page = launch(Json::object({ { "supportLongPressSavePicture", true }, { "supportQRCode", c.qr } }));
    page.showImageOptionsWithUrl("http://127.0.0.1/picture.png", picture(c.picture));
    auto sheet = visibleSheet(*m_window);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title(), c.title);
    EXPECT_EQ(sheet->otherTitles(), c.buttons);
    EXPECT_EQ(sheet->cancelTitle(), "取消");
}

const std::vector<std::string> saveOnly { "保存图片到相册" };
const std::vector<std::string> saveAndScan { "保存图片到相册", "识别图片中的二维码" };

INSTANTIATE_TEST_SUITE_P(Configurations, ImageOptionSheet, testing::Values(
    SheetCase { "QrOffCodeInImage", false, Picture::HttpCode, "保存图片", saveOnly },
    SheetCase { "QrOnCodeInImage", true, Picture::HttpCode, "保存图片或识别二维码", saveAndScan },
    SheetCase { "QrOnCodeTouchingTheEdge", true, Picture::EdgeCode, "保存图片或识别二维码", saveAndScan },
    SheetCase { "QrOnNoCode", true, Picture::NoCode, "保存图片", saveOnly }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PageTest, NoRecogniserWithoutSaving)
{
    auto& page = launch(Json::object({ { "supportQRCode", true } }));
    EXPECT_TRUE(page.kxWebView()->gestureRecognizers().empty());
}

TEST_F(PageTest, FoundCodeIsKeptUntilTheNextFind)
{
    auto& page = launch(Json::object({ { "supportLongPressSavePicture", true }, { "supportQRCode", true } }));
    EXPECT_TRUE(page.isAvailableQRcodeIn(*picture(Picture::HttpCode)));
    EXPECT_EQ(page.qrCodeString(), "http://127.0.0.1/code");
    EXPECT_FALSE(page.isAvailableQRcodeIn(*picture(Picture::NoCode)));
    EXPECT_EQ(page.qrCodeString(), "http://127.0.0.1/code");
}

struct CodeCase {
    const char* name;
    const char* text;
    bool loaded;
};

class OpenCodeButton : public PageTestWithParam<CodeCase> { };

TEST_P(OpenCodeButton, LoadsOnlyWebAddresses)
{
    const auto& c = GetParam();
    auto& page = launch(Json::object({ { "supportLongPressSavePicture", true }, { "supportQRCode", true }, { "url", "http://127.0.0.1/home" } }));
    auto loadsBefore = engine().loadedURLs().size();
    page.showImageOptionsWithUrl("http://127.0.0.1/picture.png", qrtest::image(qrtest::encode(c.text)));
    auto sheet = visibleSheet(*m_window);
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(sheet->pressButtonAtIndex(1));
    m_loop->runPending();
    EXPECT_FALSE(visibleSheet(*m_window));
    const auto& loads = engine().loadedURLs();
    if (c.loaded) {
        ASSERT_EQ(loads.size(), loadsBefore + 1);
        EXPECT_EQ(loads.back(), c.text);
        EXPECT_FALSE(ui::ProgressOverlay::isVisible());
    } else {
        EXPECT_EQ(loads.size(), loadsBefore) << "nothing but a web address is loaded";
        // The text is shown instead.
        EXPECT_EQ(ui::ProgressOverlay::kind(), ui::ProgressOverlay::Kind::Info);
        EXPECT_EQ(ui::ProgressOverlay::status(), c.text);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, OpenCodeButton, testing::Values(
    CodeCase { "Https", "https://example.test/from-code?a=1", true },
    CodeCase { "HttpUpperCaseScheme", "HTTP://127.0.0.1/x", true },
    CodeCase { "Script", "javascript:alert(document.cookie)", false },
    CodeCase { "LocalFile", "file:///etc/passwd", false },
    CodeCase { "OtherAppScheme", "weixin://dl/scan", false },
    CodeCase { "PlainText", "just some words", false },
    CodeCase { "SchemeOnly", "https://", false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PageTest, CancelClosesTheSheetAndDoesNothingElse)
{
    auto& page = launch(Json::object({ { "supportLongPressSavePicture", true }, { "supportQRCode", true } }));
    auto loadsBefore = engine().loadedURLs().size();
    page.showImageOptionsWithUrl("http://127.0.0.1/picture.png", picture(Picture::HttpCode));
    auto sheet = visibleSheet(*m_window);
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->cancel());
    m_loop->runPending();
    EXPECT_FALSE(visibleSheet(*m_window));
    EXPECT_EQ(engine().loadedURLs().size(), loadsBefore);
    EXPECT_FALSE(ui::ProgressOverlay::isVisible());
}

} // namespace
