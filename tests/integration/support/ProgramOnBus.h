#pragma once

// The real program with a bus of the test's own: the fixture of the tests that meet the program
// on that bus, in a scratch root as ProgramFixture.h describes.
#include "ProgramFixture.h"
#include "RunningProgram.h"
#include "SessionBus.h"

#include <gtest/gtest.h>

namespace testsupport {

class ProgramOnBus : public ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(m_bus.valid()) << "no dbus-daemon";
    }

    // The bus as the program's session bus, and its config, data and cache homes in the root.
    RunningProgram::Environment environment() const
    {
        return { { "DBUS_SESSION_BUS_ADDRESS", m_bus.address() }, { "XDG_CONFIG_HOME", (m_root / "config").string() },
            { "XDG_DATA_HOME", (m_root / "data").string() }, { "XDG_CACHE_HOME", (m_root / "cache").string() } };
    }

    PrivateSessionBus m_bus;
};

} // namespace testsupport
