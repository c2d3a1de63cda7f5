#pragma once

// The fixture of the tests that run the real program: a scratch root of the case's own,
// prepared as ProgramRun.h describes (root/bundle with the resources' Info.plist, an empty
// root/config). Without a display the case is skipped.
#include "ProgramRun.h"
#include "common/ScratchFolder.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

class ProgramFixture : public testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs a display (ctest runs under xvfb-run)";
        m_scratch.emplace("siteshell-program");
        m_root = m_scratch->path();
        prepareProgramRoot(m_root);
    }

    // The program on the root's bundle, then the further arguments.
    std::vector<std::string> arguments(std::vector<std::string> more = {}) const
    {
        std::vector<std::string> all { SITESHELL_BINARY, "--bundle", (m_root / "bundle").string() };
        all.insert(all.end(), more.begin(), more.end());
        return all;
    }

    // The demo bundle's bar images (the back arrow, the asset bundle) in the root's bundle.
    void copyBarImages() const
    {
        const std::filesystem::path resources = std::filesystem::path(SITESHELL_SOURCE_DIR) / "resources";
        std::filesystem::copy(resources / "AssetsBundle.bundle", m_root / "bundle" / "AssetsBundle.bundle");
        std::filesystem::copy_file(resources / "NavBack@2x.png", m_root / "bundle" / "NavBack@2x.png");
    }

    std::optional<ScratchFolder> m_scratch;
    std::filesystem::path m_root;
};

} // namespace testsupport
