// The long press of the WebKit page in the real engine: the source under the finger is read
// only when it is a network or data: address. A page that points an element at a device file
// gets nothing read, at once.
#include "common/CapturedLog.h"
#include "support/PageOnDesktop.h"
#include "common/CaseName.h"

#include "base/Log.h"
#include "support/LocalHttpServer.h"
#include "ui/GestureRecognizer.h"

#include <mutex>

using namespace testsupport;
using testsupport::HttpResponse;
using testsupport::LocalHttpServer;

namespace {

// A 1 x 1 PNG.
constexpr const char* pixelPng = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";

struct LongPressCase {
    const char* name;
    std::string source; // given to a picture covering the whole page
    const char* expectedLine; // the log line that ends the handling
};

void PrintTo(const LongPressCase& c, std::ostream* out) { *out << c.name; }

class LongPressSource : public PageOnDesktop, public testing::WithParamInterface<LongPressCase> {
protected:
    void SetUp() override
    {
        PageOnDesktop::SetUp();
        m_log.clear();
    }
    bool logged(std::string_view text) { return m_log.countMentioning(std::string(text)) > 0; }

    testsupport::CapturedLog m_log;
};

TEST_P(LongPressSource, IsReadOnlyFromTheNetworkOrData)
{
    LocalHttpServer server;
    server.setResponse("/pictures.html", HttpResponse("<!doctype html><html><head><title>loading</title></head><body style=\"margin:0\">"
                                                      "<img id=\"p\" style=\"position:fixed;left:0;top:0;width:100%;height:100%\">"
                                                      "<script>document.getElementById('p').src = '"
                                             + GetParam().source + "'; document.title = 'ready';</script></body></html>"));
    configure({ { "url", server.url("/pictures.html") }, { "supportLongPressSavePicture", true } });
    makePage();
    m_page->kxWebView()->loadRequest(wk::URLRequest::withURL(server.url("/pictures.html")));
    ASSERT_TRUE(runUntil([&] { return m_page->kxWebView()->title() == "ready"; }));

    auto recognizers = m_page->kxWebView()->gestureRecognizers();
    ASSERT_FALSE(recognizers.empty());
    const ui::Point inWindow = m_page->kxWebView()->convertToWindow({ 100, 200 });
    recognizers[0]->touchBegan(inWindow);
    ASSERT_TRUE(runUntil([&] { return logged(GetParam().expectedLine); }, 5)) << GetParam().expectedLine;
    recognizers[0]->touchEnded(inWindow);
    EXPECT_TRUE(logged("image url：" + GetParam().source));
    // The handling ends in the callback that logged the address: a picture that was read
    // leaves no refusal behind.
    EXPECT_EQ(logged("image not read"), std::string_view(GetParam().expectedLine).starts_with("image not read"));
    server.stop();
}

INSTANTIATE_TEST_SUITE_P(Sources, LongPressSource, testing::Values(LongPressCase { "DeviceFile", "file:///dev/zero", "image not read: only http, https and data: addresses are read" }, LongPressCase { "LocalFile", "file:///etc/passwd", "image not read: only http, https and data: addresses are read" }, LongPressCase { "DataPicture", pixelPng, "image url：data:image/png" }), testsupport::CaseName());

} // namespace
