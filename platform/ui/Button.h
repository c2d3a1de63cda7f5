#pragma once

// Controls and buttons. A control keeps targets and named actions per event and sends them
// with itself as sender; a button has a title, title colour, title font and image per state
// (normal, highlighted, disabled, selected) and lays them out side by side or one above the
// other with a spacing.
#include "ui/GraphicsContext.h"
#include "ui/Runtime.h"
#include "ui/View.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class Image;

enum ControlEvents : unsigned {
    ControlEventTouchDown = 1 << 0,
    ControlEventTouchUpInside = 1 << 6,
    ControlEventTouchUpOutside = 1 << 7,
    ControlEventTouchCancel = 1 << 8,
    ControlEventValueChanged = 1 << 12,
};

enum ControlState : unsigned {
    ControlStateNormal = 0,
    ControlStateHighlighted = 1 << 0,
    ControlStateDisabled = 1 << 1,
    ControlStateSelected = 1 << 2,
};

class Control : public View {
public:
    explicit Control(Rect frame = {})
        : View(frame)
    {
    }

    void addTarget(std::weak_ptr<Object> target, std::string action, unsigned events);
    void removeTarget(const Object* target, std::string_view action, unsigned events);
    // A callback for the events, for platform code that has no named action.
    void addHandler(std::function<void(Control&)> handler, unsigned events);
    // Sends every action registered for any of the events, in registration order.
    void sendActionsForControlEvents(unsigned events);
    size_t targetCount() const { return m_targets.size(); }

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool);
    bool isSelected() const { return m_selected; }
    void setSelected(bool);
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool);
    unsigned state() const;

    bool handlesTouches() const override { return true; }
    void touchesBegan(Point) override;
    void touchesMoved(Point) override;
    void touchesEnded(Point) override;
    void touchesCancelled() override;

private:
    struct Entry {
        TargetAction action;
        std::function<void(Control&)> handler;
        unsigned events;
    };
    std::vector<Entry> m_targets;
    bool m_enabled { true };
    bool m_selected { false };
    bool m_highlighted { false };
    bool m_tracking { false };
};

class Button : public Control {
public:
    static std::shared_ptr<Button> make(Rect frame = {}) { return std::make_shared<Button>(frame); }
    explicit Button(Rect frame = {})
        : Control(frame)
    {
    }
    const char* className() const override { return "UIButton"; }

    // Values per state; a state without its own value uses the normal state's.
    void setTitle(std::string title, unsigned state);
    std::string titleForState(unsigned state) const;
    void setTitleColor(Color color, unsigned state);
    OptionalColor titleColorForState(unsigned state) const;
    void setImage(std::shared_ptr<Image> image, unsigned state);
    std::shared_ptr<Image> imageForState(unsigned state) const;
    void setBackgroundImage(std::shared_ptr<Image> image, unsigned state);
    std::shared_ptr<Image> backgroundImageForState(unsigned state) const;
    // The title label's font (the same in every state).
    const Font& titleFont() const { return m_font; }
    void setTitleFont(Font font);
    // Values for the current state.
    std::string currentTitle() const { return titleForState(state()); }
    std::shared_ptr<Image> currentImage() const { return imageForState(state()); }

    enum class ImagePosition { Left,
        Right,
        Top,
        Bottom };
    ImagePosition imagePosition() const { return m_imagePosition; }
    double imageTitleSpacing() const { return m_spacing; }
    // Places the image on that side of the title with `spacing` points between them.
    void setImagePosition(ImagePosition position, double spacing);

    // Moves of the image and the title from where the arrangement puts them: each moves by
    // (left - right) / 2 across and (top - bottom) / 2 down, as edge insets move centred content.
    EdgeInsets titleEdgeInsets() const { return m_titleInsets; }
    void setTitleEdgeInsets(EdgeInsets);
    EdgeInsets imageEdgeInsets() const { return m_imageInsets; }
    void setImageEdgeInsets(EdgeInsets);

    // The state's own image and background image, without falling back on the normal state's.
    std::shared_ptr<Image> ownImageForState(unsigned state) const;
    std::shared_ptr<Image> ownBackgroundImageForState(unsigned state) const;

    // The frames of the image view and the title label in the bounds, for the current state,
    // as the last layout placed them; a layout runs first when anything they depend on changed
    // since (state, size, title, font, images, arrangement, insets).
    Rect imageRect() const;
    Rect titleRect() const;

    // ^View
    // The platform's own arrangement: the image on its side of the title with the spacing, the
    // pair centred (an image larger than the room left keeps its aspect ratio), then each moved
    // by its insets. A subclass that places the image and the title itself calls this first,
    // then sets the frames.
    void layoutSubviews() override;
    void draw(GraphicsContext&) const override;
    std::string description() const;

protected:
    void setImageRect(Rect frame) { m_imageFrame = frame; }
    void setTitleRect(Rect frame) { m_titleFrame = frame; }

private:
    template <typename T>
    static T lookup(const std::map<unsigned, T>& values, unsigned state)
    {
        if (auto it = values.find(state); it != values.end())
            return it->second;
        // Selected and highlighted at once: try the selected value before the normal one.
        if (state & ControlStateSelected) {
            if (auto it = values.find(ControlStateSelected); it != values.end())
                return it->second;
        }
        if (auto it = values.find(ControlStateNormal); it != values.end())
            return it->second;
        return T {};
    }
    void layoutContent(Rect& image, Rect& title) const;
    void contentChanged();
    void layoutIfStale() const;

    std::map<unsigned, std::string> m_titles;
    std::map<unsigned, OptionalColor> m_titleColors;
    std::map<unsigned, std::shared_ptr<Image>> m_images;
    std::map<unsigned, std::shared_ptr<Image>> m_backgroundImages;
    Font m_font { Font::systemFont(15) };
    ImagePosition m_imagePosition { ImagePosition::Left };
    double m_spacing { 0 };
    EdgeInsets m_titleInsets;
    EdgeInsets m_imageInsets;
    Rect m_imageFrame;
    Rect m_titleFrame;
    // What the frames were laid out for.
    unsigned m_contentVersion { 1 };
    struct LayoutStamp {
        unsigned version { 0 };
        unsigned state { 0 };
        Size size;
        bool operator==(const LayoutStamp&) const = default;
    } m_laidOutFor;
};

// Makes bar buttons in one call: frame, title for the normal and selected states, title
// colour and font, images for the normal and selected states, the image's side and spacing,
// corners, and the target and action for touch-up-inside.
struct ButtonFactory {
    struct Spec {
        Rect frame {};
        std::string title {};
        OptionalColor titleColor {};
        Font titleFont { Font::systemFont(15) };
        std::shared_ptr<Image> image {};
        std::shared_ptr<Image> selectedImage {};
        double spacing { 0 };
        Button::ImagePosition imagePosition { Button::ImagePosition::Top };
        // 0: square corners; otherwise every corner is rounded by cornerRadius.
        int cornerType { 0 };
        double cornerRadius { 0 };
        std::weak_ptr<Object> target {};
        std::string action {};
    };
    static std::shared_ptr<Button> makeButton(const Spec&);
    // Gives the spec to a button made elsewhere (a subclass); returns it.
    static std::shared_ptr<Button> makeButton(const Spec&, std::shared_ptr<Button>);
};

} // namespace ui
