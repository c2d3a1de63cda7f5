#pragma once

// The first-run guide overlay: a full-screen view over the page that shows the guide images
// and takes itself off the screen when the user is done.
#include "ui/View.h"

#include <memory>
#include <string>
#include <vector>

class VHGuidePageHUD : public ui::View {
public:
    // vh_initWithFrame:imageNameArray:buttonIsHidden:
    static std::shared_ptr<VHGuidePageHUD> vh_initWithFrame(ui::Rect frame, std::vector<std::string> imageNameArray, bool buttonIsHidden);
    VHGuidePageHUD(ui::Rect frame, std::vector<std::string> imageNameArray, bool buttonIsHidden);
    const char* className() const override { return "VHGuidePageHUD"; }

    const std::vector<std::string>& imageNameArray() const { return m_imageNameArray; }
    bool buttonIsHidden() const { return m_buttonIsHidden; }

    // The user is done with the guide: the view leaves the screen.
    void finish();

    bool handlesTouches() const override { return true; }
    void touchesEnded(ui::Point) override;

private:
    std::vector<std::string> m_imageNameArray;
    bool m_buttonIsHidden;
};
