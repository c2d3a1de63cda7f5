#pragma once

// The splash overlay: a full-screen view over the page that counts down the configured
// seconds and then takes itself off the screen.
#include "ui/View.h"

#include <cstdint>
#include <memory>

class KXADView : public ui::View {
public:
    // initWithFrame:
    static std::shared_ptr<KXADView> make(ui::Rect frame) { return std::make_shared<KXADView>(frame); }
    explicit KXADView(ui::Rect frame);
    ~KXADView() override;
    const char* className() const override { return "KXADView"; }

    int seconds() const { return m_seconds; }
    // Starts the countdown; at its end the view leaves the screen.
    void setSeconds(int seconds);

private:
    int m_seconds { 0 };
    std::uint64_t m_countdown { 0 };
};
