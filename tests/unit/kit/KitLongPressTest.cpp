// The kit page's long press: the options come once the image under the finger is read, also
// when it cannot be read (without the code button then), and the page writes nothing to the log.
#include "KitPageFixture.h"

#include "common/CapturedLog.h"
#include "testing/ScriptedHttpTransport.h"
#include "ui/ActionSheet.h"
#include "ui/GestureRecognizer.h"

using namespace kitpagetest;

namespace {

std::shared_ptr<ui::ActionSheet> visibleSheet(ui::Window& window)
{
    for (auto& view : window.subviews()) {
        if (auto sheet = std::dynamic_pointer_cast<ui::ActionSheet>(view); sheet && sheet->isVisible())
            return sheet;
    }
    return nullptr;
}

TEST_F(KitPageTest, ALongPressOnAnImageThatCannotBeReadStillOffersToSaveIt)
{
    auto& page = openKitPage({ { "supportLongPressSavePicture", true }, { "supportQRCode", true } });
    auto http = testbackend::ScriptedHttpTransport::install();
    http->script("https://kit.test/missing.png", testbackend::HttpReply::text("not here", "text/html", 404).after(2));
    kitEngine().setScriptResult("document.elementFromPoint(20.000000, 30.000000).src", Json("https://kit.test/missing.png"));
    testsupport::CapturedLog log;

    auto recognizers = page.webView()->gestureRecognizers();
    auto press = std::find_if(recognizers.begin(), recognizers.end(), [](const auto& recognizer) { return std::dynamic_pointer_cast<ui::LongPressGestureRecognizer>(recognizer) != nullptr; });
    ASSERT_NE(press, recognizers.end());
    const ui::Point point = page.webView()->convertToWindow({ 20, 30 });
    (*press)->touchBegan(point);
    m_loop->advance(0.5);
    (*press)->touchEnded(point);
    m_loop->advance(1.9);
    EXPECT_FALSE(visibleSheet(*m_kitWindow));

    m_loop->advance(0.1);
    auto sheet = visibleSheet(*m_kitWindow);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title(), "保存图片");
    EXPECT_EQ(sheet->otherTitles(), (std::vector<std::string> { "保存图片到相册" }));
    sheet->cancel();
    EXPECT_EQ(log.countMentioning("image"), 0u);
}

} // namespace
