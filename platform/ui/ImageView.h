#pragma once

// A view that shows an image by its content mode; it takes no touches unless told to.
#include "ui/Image.h"
#include "ui/View.h"

namespace ui {

class ImageView : public View {
public:
    enum class ContentMode { ScaleToFill = 0,
        ScaleAspectFit = 1,
        ScaleAspectFill = 2,
        Center = 4 };

    static std::shared_ptr<ImageView> make(std::shared_ptr<Image> image = nullptr);
    explicit ImageView(Rect frame = {})
        : View(frame)
    {
        setUserInteractionEnabled(false);
    }
    const char* className() const override { return "UIImageView"; }

    std::shared_ptr<Image> image() const { return m_image; }
    void setImage(std::shared_ptr<Image> image);
    ContentMode contentMode() const { return m_contentMode; }
    void setContentMode(ContentMode mode);

    // Where the image is drawn in the bounds for the content mode.
    Rect imageRect() const;
    void draw(GraphicsContext&) const override;

private:
    std::shared_ptr<Image> m_image;
    ContentMode m_contentMode { ContentMode::ScaleToFill };
};

} // namespace ui
