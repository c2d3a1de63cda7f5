#include "chrome/VHGuidePageHUD.h"

#include "ui/ImageView.h"
#include "ui/Image.h"

std::shared_ptr<VHGuidePageHUD> VHGuidePageHUD::vh_initWithFrame(ui::Rect frame, std::vector<std::string> imageNameArray, bool buttonIsHidden)
{
    auto guide = std::make_shared<VHGuidePageHUD>(frame, std::move(imageNameArray), buttonIsHidden);
    // The first guide image fills the view.
    if (!guide->m_imageNameArray.empty()) {
        auto image = ui::ImageView::make(ui::Image::imageNamed(guide->m_imageNameArray.front()));
        image->setFrame(guide->bounds());
        image->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
        guide->addSubview(image);
    }
    return guide;
}

VHGuidePageHUD::VHGuidePageHUD(ui::Rect frame, std::vector<std::string> imageNameArray, bool buttonIsHidden)
    : ui::View(frame)
    , m_imageNameArray(std::move(imageNameArray))
    , m_buttonIsHidden(buttonIsHidden)
{
    setBackgroundColor(ui::Color::white());
}

void VHGuidePageHUD::finish()
{
    removeFromSuperview();
}

void VHGuidePageHUD::touchesEnded(ui::Point)
{
    finish();
}
