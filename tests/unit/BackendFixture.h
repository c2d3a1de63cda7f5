#pragma once

// A fresh test backend for each case: manual clock, recording URL opener, settable
// reachability, no shared reachability manager, an empty overlay; and a configuration of the
// case's keys. Fixtures that build more on it set it up first and tear it down last.
#include "config/KXConfig.h"
#include "services/Reachability.h"
#include "testing/RecordingURLOpener.h"
#include "testing/SettableReachability.h"
#include "testing/TestBackend.h"
#include "ui/ProgressOverlay.h"

#include <gtest/gtest.h>

namespace unittest {

class BackendTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_loop = testbackend::installDefaults();
        m_opener = testbackend::RecordingURLOpener::install();
        m_reachability = testbackend::SettableReachability::install();
        services::Reachability::sharedManager().reset();
        ui::ProgressOverlay::reset();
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

} // namespace unittest
