#pragma once

// A button that stacks its image above its title, 2 points apart, the pair centred in the
// button. `make` gives the 128-point demonstration button; the bottom tool bar makes bare ones
// and configures them itself.
#include "ui/Button.h"

#include <memory>

class KXToolBarButton : public ui::Button {
public:
    // initWithFrame: the frame given is not used: the button sits at (64, 64, 128, 128).
    static std::shared_ptr<KXToolBarButton> make(ui::Rect frame);
    KXToolBarButton() = default;
    const char* className() const override { return "KXToolBarButton"; }

    // ^ui::Button
    void layoutSubviews() override;

    static constexpr double imageTitleGap = 2;
};
