#pragma once

// A view that shows an image by its content mode; it takes no touches unless told to.
#include "ui/Image.h"
#include "ui/View.h"

#include <atomic>
#include <string>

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
    // Shows the bundle image of that name once it is decoded: off the main thread, one decode
    // at a time, no larger than the view's bounds need at the screen's scale. Until then, and
    // when nothing is found or the image is refused, the view shows no image. A later setImage
    // or load wins over this one.
    void loadImageNamed(std::string name);
    ContentMode contentMode() const { return m_contentMode; }
    void setContentMode(ContentMode mode);

    // Where the image is drawn in the bounds for the content mode.
    Rect imageRect() const;
    void draw(GraphicsContext&) const override;

private:
    std::shared_ptr<Image> m_image;
    unsigned m_imageGeneration { 0 };
    std::shared_ptr<std::atomic<bool>> m_pendingLoad;
    ContentMode m_contentMode { ContentMode::ScaleToFill };
};

} // namespace ui
