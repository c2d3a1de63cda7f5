#pragma once

// The real program with a bus of the test's own, in a scratch root prepared as ProgramRun.h
// describes: the fixture of the tests that meet the program on that bus.
#include "ProgramRun.h"
#include "RunningProgram.h"
#include "SessionBus.h"
#include "common/ScratchFolder.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

class ProgramOnBus : public testing::Test {
protected:
    // `purpose` names the scratch root.
    explicit ProgramOnBus(std::string purpose)
        : m_purpose(std::move(purpose))
    {
    }

    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs a display (ctest runs under xvfb-run)";
        ASSERT_TRUE(m_bus.valid()) << "no dbus-daemon";
        m_scratch.emplace(m_purpose);
        m_root = m_scratch->path();
        prepareProgramRoot(m_root);
    }

    // The bus as the program's session bus, and its config, data and cache homes in the root.
    RunningProgram::Environment environment() const
    {
        return { { "DBUS_SESSION_BUS_ADDRESS", m_bus.address() }, { "XDG_CONFIG_HOME", (m_root / "config").string() },
            { "XDG_DATA_HOME", (m_root / "data").string() }, { "XDG_CACHE_HOME", (m_root / "cache").string() } };
    }
    // The program on the root's bundle, then the further arguments.
    std::vector<std::string> arguments(std::vector<std::string> more = {}) const
    {
        std::vector<std::string> all { SITESHELL_BINARY, "--bundle", (m_root / "bundle").string() };
        all.insert(all.end(), more.begin(), more.end());
        return all;
    }

    PrivateSessionBus m_bus;
    std::optional<ScratchFolder> m_scratch;
    std::filesystem::path m_root;

private:
    std::string m_purpose;
};

} // namespace testsupport
