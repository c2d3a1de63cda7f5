// An address that no program on the machine opens, run through the real program: whichever page
// type meets it, one line of the log names the scheme
// instead of the page doing nothing without a word.
#include "common/CaseName.h"
#include "gtk/GioURLOpener.h"
#include "support/Files.h"
#include "support/LocalHttpServer.h"
#include "support/ProgramFixture.h"
#include "support/RunningProgram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct SchemeCase {
    const char* name;
    int webViewType;
    const char* address; // where the home page's own script sends the page
    const char* scheme;
};

class UnopenableScheme : public testsupport::ProgramFixture, public testing::WithParamInterface<SchemeCase> { };

TEST_P(UnopenableScheme, SaysWhichSchemeHasNoProgram)
{
    testsupport::LocalHttpServer server;
    server.setResponse("/home.html", testsupport::HttpResponse(std::string("<!doctype html><html><body>home<script>location.href = '")
                                                                  + GetParam().address + "';</script></body></html>"));
    testsupport::writeFile(m_root / "bundle" / "config.json",
        "{ \"url\": \"" + server.url("/home.html") + "\", \"webViewType\": " + std::to_string(GetParam().webViewType) + " }");
    // The app's user folders are the case's own, so only programs installed for every user
    // count; a machine with one for the scheme cannot show the line.
    if (gtkbackend::GioURLOpener().canOpenURL(GetParam().address))
        GTEST_SKIP() << "this machine has a program for " << GetParam().scheme << ": addresses";
    testsupport::RunningProgram app(arguments(),
        { { "XDG_CONFIG_HOME", (m_root / "config").string() }, { "XDG_DATA_HOME", (m_root / "data").string() },
            { "XDG_CACHE_HOME", (m_root / "cache").string() } },
        m_root / "errors.log");
    const std::string line = std::string("openURL: no program on this system opens ") + GetParam().scheme + ": addresses; \"" + GetParam().address + "\" is not opened";
    EXPECT_TRUE(app.waitForLog(line, 60)) << app.log();
    app.stop();
    std::istringstream stream(app.log());
    int holding = 0, openURLLines = 0;
    for (std::string text; std::getline(stream, text);) {
        holding += text.find(line) != std::string::npos;
        openURLLines += text.rfind("openURL: ", 0) == 0;
    }
    EXPECT_EQ(holding, 1) << app.log();
    EXPECT_EQ(openURLLines, 1) << app.log();
}

INSTANTIATE_TEST_SUITE_P(Pages, UnopenableScheme,
    testing::Values(SchemeCase { "MailtoInTheWebKitPage", 0, "mailto:someone@example.test", "mailto" },
        SchemeCase { "TelInTheWebKitPage", 0, "tel:+15550001", "tel" },
        SchemeCase { "SmsInTheInAppBrowser", 1, "sms:+15550002", "sms" },
        SchemeCase { "MailtoInTheLegacyPage", 2, "mailto:someone@example.test", "mailto" }),
    testsupport::CaseName());

} // namespace
