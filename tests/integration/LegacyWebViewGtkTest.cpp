// The legacy web view on WebKitGTK, in process, against a local HTTP server: its delegate hears
// the engine's loads in the older shape (asked first with the navigation type, then start and
// finish, or failure), a refused load never reaches the wire, a user's click on a link is a
// clicked link, and no progress is told.
#include "base/RunLoop.h"
#include "support/GtkTestLoop.h"
#include "support/LocalHttpServer.h"
#include "wk/LegacyWebView.h"
#include "wk/WebView.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using testsupport::HttpResponse;
using testsupport::LocalHttpServer;
using testsupport::runUntil;

// A loopback port that nothing listens on: one the system just handed out and took back.
int closedPort()
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

struct Recorder : wk::LegacyWebViewDelegate {
    bool shouldStartLoadWithRequest(wk::LegacyWebView&, const wk::URLRequest& request, wk::WebViewNavigationType type) override
    {
        asked.emplace_back(request.url, type);
        return request.url.find("/refused") == std::string::npos;
    }
    void webViewDidStartLoad(wk::LegacyWebView&) override { events.push_back("start"); }
    void webViewDidFinishLoad(wk::LegacyWebView&) override { events.push_back("finish"); }
    void didFailLoadWithError(wk::LegacyWebView&, const wk::Error&) override { events.push_back("fail"); }

    std::vector<std::pair<std::string, wk::WebViewNavigationType>> asked;
    std::vector<std::string> events;
};

class LegacyWebViewGtk : public testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs a display (ctest runs under xvfb-run)";
        ASSERT_TRUE(testsupport::installGtkBackend());
        view = wk::LegacyWebView::make({ 0, 0, 375, 600 });
        view->setDelegate(recorder);
    }

    bool loadAndWait(const std::string& url)
    {
        const size_t ends = recorder->events.size();
        view->loadRequest(wk::URLRequest::withURL(url));
        return runUntil([&] {
            return std::count(recorder->events.begin() + static_cast<long>(ends), recorder->events.end(), "finish")
                + std::count(recorder->events.begin() + static_cast<long>(ends), recorder->events.end(), "fail")
                > 0;
        });
    }

    LocalHttpServer server;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<wk::LegacyWebView> view;
};

} // namespace

TEST_F(LegacyWebViewGtk, DelegateHearsLoadsInTheOlderShape)
{
    server.setResponse("/one.html", HttpResponse("<!doctype html><title>one</title>"));
    server.setResponse("/refused.html", HttpResponse("<!doctype html><title>refused</title>"));
    int progressReports = 0;
    view->addObserver("estimatedProgress", [&](const std::string&, const base::Json&) { ++progressReports; });

    ASSERT_TRUE(loadAndWait(server.url("/one.html")));
    EXPECT_EQ(recorder->events, (std::vector<std::string> { "start", "finish" }));
    ASSERT_EQ(recorder->asked.size(), 1u);
    EXPECT_EQ(recorder->asked[0].first, server.url("/one.html"));
    EXPECT_EQ(recorder->asked[0].second, wk::WebViewNavigationType::Other) << "a load the app asks for is no click";

    // The page's own script follows a link: no user's click. A refused load never reaches the
    // wire and tells nothing.
    server.setResponse("/auto.html", HttpResponse("<!doctype html><title>auto</title><a id=\"refused\" href=\"/refused.html\">refused</a>"
                                                  "<script>setTimeout(function() { document.getElementById('refused').click(); }, 50);</script>"));
    ASSERT_TRUE(loadAndWait(server.url("/auto.html")));
    ASSERT_TRUE(runUntil([&] { return recorder->asked.size() == 3; }));
    EXPECT_EQ(recorder->asked[2].first, server.url("/refused.html"));
    EXPECT_EQ(recorder->asked[2].second, wk::WebViewNavigationType::Other);
    bool settled = false;
    base::MainQueue::after(std::chrono::duration<double>(0.3), [&] { settled = true; });
    ASSERT_TRUE(runUntil([&] { return settled; }));
    EXPECT_EQ(recorder->events, (std::vector<std::string> { "start", "finish", "start", "finish" }));
    EXPECT_EQ(view->title(), "auto");
    EXPECT_TRUE(server.requestsFor("/refused.html").empty());

    // A server that is not there: the load fails.
    ASSERT_TRUE(loadAndWait("http://127.0.0.1:" + std::to_string(closedPort()) + "/gone.html"));
    EXPECT_EQ(recorder->events.back(), "fail") << testing::PrintToString(recorder->events);
    EXPECT_EQ(progressReports, 0);
    EXPECT_EQ(view->estimatedProgress(), 0.0);
}
