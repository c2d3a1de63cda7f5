#pragma once

// A fresh test backend for the outside-service tests: manual clock, recording URL opener,
// settable reachability, empty service log and overlay, and a configuration of the case's keys.
#include "app/KXConfig.h"
#include "services/Reachability.h"
#include "services/ServiceLog.h"
#include "testing/RecordingURLOpener.h"
#include "testing/SettableReachability.h"
#include "testing/TestBackend.h"
#include "ui/ProgressOverlay.h"

#include <gtest/gtest.h>

namespace svctest {

class ServiceTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_loop = testbackend::installDefaults();
        m_opener = testbackend::RecordingURLOpener::install();
        m_reachability = testbackend::SettableReachability::install();
        services::Reachability::sharedManager().reset();
        services::ServiceLog::clear();
        ui::ProgressOverlay::reset();
        configure(base::Json::object());
    }

    void TearDown() override
    {
        services::Reachability::sharedManager().reset();
        ui::ProgressOverlay::reset();
        ui::URLOpener::install(nullptr);
        KXConfig::setSharedInstance(std::nullopt);
    }

    static void configure(const base::Json& keys) { KXConfig::setSharedInstance(KXConfig::fromObject(keys)); }

    std::shared_ptr<testbackend::ManualRunLoop> m_loop;
    std::shared_ptr<testbackend::RecordingURLOpener> m_opener;
    std::shared_ptr<testbackend::SettableReachability> m_reachability;
};

// The overlay shows `text` as an info message until `seconds` have passed, and not after.
inline void expectInfoFor(testbackend::ManualRunLoop& loop, const std::string& text, double seconds)
{
    EXPECT_TRUE(ui::ProgressOverlay::isVisible());
    EXPECT_EQ(ui::ProgressOverlay::kind(), ui::ProgressOverlay::Kind::Info);
    EXPECT_EQ(ui::ProgressOverlay::status(), text);
    loop.advance(seconds - 0.05);
    EXPECT_TRUE(ui::ProgressOverlay::isVisible()) << "gone before " << seconds << " s";
    loop.advance(0.1);
    EXPECT_FALSE(ui::ProgressOverlay::isVisible()) << "still there after " << seconds << " s";
}

} // namespace svctest
