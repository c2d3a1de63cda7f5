// The app runs once and leaves nothing behind, through the real program: a second start of the
// same bundle hands its URL to the running copy over the session bus, brings that window up and
// ends, so one window stays; without any session bus, on a display of the test's own, no
// process that a run started (a bus daemon, the accessibility bus, the engine's processes) is
// left once the run has ended, however it ended.
#include "common/CaseName.h"
#include "support/Files.h"
#include "support/LocalHttpServer.h"
#include "support/ProgramFixture.h"
#include "support/ProgramOnBus.h"
#include "support/RunningProgram.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using testsupport::RunningProgram;

namespace {

std::string output(const std::string& command)
{
    std::string text;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            text.append(buffer, n);
        ::pclose(pipe);
    }
    return text;
}

size_t lineCount(const std::string& text)
{
    std::istringstream lines(text);
    size_t count = 0;
    for (std::string line; std::getline(lines, line);)
        count += !line.empty();
    return count;
}

class AppInstance : public testsupport::ProgramOnBus { };

TEST_F(AppInstance, ASecondStartHandsItsURLToTheRunningCopyAndEnds)
{
    testsupport::writeFile(m_root / "bundle/config.json", R"({ "name": "Once", "url": "http://127.0.0.1:9/", "wxAppId": "wx9f00" })");
    RunningProgram first(arguments(), environment(), m_root / "first.txt");
    ASSERT_TRUE(first.waitForLog("push channel ready")) << first.log();
    ASSERT_TRUE(first.waitForLog("application icon badge: 0")) << first.log();

    const std::string url = "wx9f00://platformId=wechat&errCode=0";
    int status = testsupport::runProgram(arguments({ "--open-url", url }), environment(), m_root / "second.txt");
    const std::string second = testsupport::readFile(m_root / "second.txt");
    EXPECT_EQ(status, 0) << second;
    EXPECT_NE(second.find("address handed to the running app"), std::string::npos) << second;
    EXPECT_EQ(second.find("application icon badge"), std::string::npos) << "the second start launched nothing: " << second;

    ASSERT_TRUE(first.waitForLog("[service] WeChat.handleOpenURL " + url + " delegate=set")) << first.log();
    EXPECT_EQ(lineCount(output("xdotool search --onlyvisible --class com.example.siteshell.demo")), 1u) << "one window";
}

// Processes whose environment holds the text: every process a run started, also those that
// left its process tree (a bus daemon that dbus-launch started for the display).
std::vector<std::string> processesMarked(const std::string& marker)
{
    std::vector<std::string> found;
    for (auto& entry : fs::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream environ(entry.path() / "environ", std::ios::binary);
        std::string variables((std::istreambuf_iterator<char>(environ)), std::istreambuf_iterator<char>());
        if (variables.find(marker) == std::string::npos)
            continue;
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        std::getline(comm, name);
        found.push_back(pid + " " + name);
    }
    return found;
}

// An X server of the test's own, so that nothing another run left for the shared display (a bus
// found through the display) is taken for this run's. Its number is chosen here among those
// that no other server holds.
class OwnDisplay {
public:
    OwnDisplay()
    {
        for (int attempt = 0; attempt < 20 && m_display.empty(); ++attempt) {
            const int number = 200 + (::getpid() * 7 + attempt * 13) % 700;
            if (fs::exists("/tmp/.X" + std::to_string(number) + "-lock") || fs::exists("/tmp/.X11-unix/X" + std::to_string(number)))
                continue;
            const std::string name = ":" + std::to_string(number);
            m_pid = ::fork();
            if (m_pid == 0) {
                if (!std::freopen("/dev/null", "w", stderr))
                    ::_exit(126);
                ::execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", static_cast<char*>(nullptr));
                ::_exit(127);
            }
            // Ready once it listens; gone when another server took the number first.
            const fs::path socket = "/tmp/.X11-unix/X" + std::to_string(number);
            for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10); std::chrono::steady_clock::now() < deadline;) {
                if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
                    m_pid = -1;
                    break;
                }
                if (fs::exists(socket)) {
                    m_display = name;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
    }
    ~OwnDisplay()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    const std::string& name() const { return m_display; }

private:
    pid_t m_pid { -1 };
    std::string m_display;
};

struct ExitCase {
    const char* name;
    bool withConfiguration;
    // Runs the program (its arguments and environment given) to its end; its exit status.
    std::function<int(const std::vector<std::string>&, const RunningProgram::Environment&, const fs::path& log)> run;
    int status;
};

void PrintTo(const ExitCase& c, std::ostream* out) { *out << c.name; }

class WithoutSessionBus : public testsupport::ProgramFixture, public testing::WithParamInterface<ExitCase> { };

TEST_P(WithoutSessionBus, NothingTheRunStartedOutlivesIt)
{
    OwnDisplay display;
    ASSERT_FALSE(display.name().empty()) << "no Xvfb";
    testsupport::LocalHttpServer server;
    server.setResponse("/", testsupport::HttpResponse("<html><body>page</body></html>"));
    if (GetParam().withConfiguration)
        testsupport::writeFile(m_root / "bundle/config.json", R"({ "name": "Alone", "url": ")" + server.url("/") + R"(" })");
    fs::create_directories(m_root / "run");

    const std::string marker = "SITESHELL_TEST_RUN=" + std::to_string(::getpid()) + "-" + GetParam().name;
    // No session bus anywhere: none named, none in the runtime folder; the accessibility
    // bridge is left as a user has it.
    std::vector<std::string> command { "/usr/bin/env", "-u", "DBUS_SESSION_BUS_ADDRESS", "-u", "NO_AT_BRIDGE", marker, "DISPLAY=" + display.name(),
        "XDG_RUNTIME_DIR=" + (m_root / "run").string(), "XDG_CONFIG_HOME=" + (m_root / "config").string(),
        "XDG_DATA_HOME=" + (m_root / "data").string(), "XDG_CACHE_HOME=" + (m_root / "cache").string() };
    for (auto& word : arguments({ "--screenshot", (m_root / "shot.png").string() }))
        command.push_back(word);
    EXPECT_EQ(GetParam().run(command, {}, m_root / "app.txt"), GetParam().status) << testsupport::readFile(m_root / "app.txt");

    // The engine's processes end as they find the app gone; a bus daemon would stay.
    std::vector<std::string> left = processesMarked(marker);
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10); !left.empty() && std::chrono::steady_clock::now() < deadline;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        left = processesMarked(marker);
    }
    EXPECT_EQ(left, std::vector<std::string> {}) << testsupport::readFile(m_root / "app.txt");
    for (auto& process : left)
        ::kill(std::stoi(process), SIGTERM);
}

INSTANTIATE_TEST_SUITE_P(Exits, WithoutSessionBus,
    testing::Values(ExitCase { "AfterItsScreenshot", true, [](auto& command, auto& environment, auto& log) { return testsupport::runProgram(command, environment, log, 60); }, 0 },
        ExitCase { "WhenEndedWhileRunning", true, [](auto& command, auto& environment, auto& log) {
                      RunningProgram app(command, environment, log);
                      // Ended before its screenshot, once its page has been asked for.
                      if (!app.waitForLog("application icon badge: 0"))
                          return -2;
                      app.stop();
                      return 0; }, 0 },
        ExitCase { "AfterAFatalConfigurationError", false, [](auto& command, auto& environment, auto& log) { return testsupport::runProgram(command, environment, log, 60); }, 2 }),
    testsupport::CaseName());

} // namespace
