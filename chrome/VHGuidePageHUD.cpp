#include "chrome/VHGuidePageHUD.h"

#include "ui/ImageView.h"
#include "ui/Image.h"

std::shared_ptr<VHGuidePageHUD> VHGuidePageHUD::vh_initWithFrame(ui::Rect frame, std::vector<std::string> imageNameArray, bool buttonIsHidden)
{
    return std::make_shared<VHGuidePageHUD>(frame, std::move(imageNameArray), buttonIsHidden);
}

VHGuidePageHUD::VHGuidePageHUD(ui::Rect frame, std::vector<std::string> imageNameArray, bool buttonIsHidden)
    : ui::View(frame)
    , m_imageNameArray(std::move(imageNameArray))
    , m_buttonIsHidden(buttonIsHidden)
{
    setBackgroundColor(ui::Color::white());
    // The first guide image fills the view.
    if (!m_imageNameArray.empty()) {
        auto image = ui::ImageView::make(ui::Image::imageNamed(m_imageNameArray.front()));
        image->setFrame(bounds());
        image->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
        addSubview(image);
    }
}

void VHGuidePageHUD::finish()
{
    removeFromSuperview();
}

void VHGuidePageHUD::touchesEnded(ui::Point)
{
    finish();
}
