#pragma once

// The panels that alerts, action sheets and the share sheet draw: a dimmed backdrop over the
// window and a rounded panel with a title, a message, text fields and a column (or, for two
// alert buttons, a row) of buttons. Internal to platform/ui.
//
// The title and the message show whole: they wrap over as many lines as they need (at spaces
// where they can, between any two characters where they have none, and at every line break).
// A panel grows with its text and its buttons up to the room the window gives it; beyond that
// it keeps that height and its content scrolls: a vertical drag (which takes the touch from a
// button it began on), the wheel or the touchpad move it.
#include "ui/AlertController.h"
#include "ui/View.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class PanGestureRecognizer;

struct AlertButtonSpec {
    std::string title;
    AlertAction::Style style { AlertAction::Style::Default };
    bool enabled { true };
};

class AlertButtonView : public View {
public:
    AlertButtonView(AlertButtonSpec spec, std::function<void()> tap)
        : m_spec(std::move(spec))
        , m_tap(std::move(tap))
    {
    }
    const char* className() const override { return "AlertButtonView"; }
    const AlertButtonSpec& spec() const { return m_spec; }
    // What a tap on an enabled button does.
    void press()
    {
        if (m_spec.enabled && m_tap)
            m_tap();
    }

    void draw(GraphicsContext&) const override;
    bool handlesTouches() const override { return true; }
    void touchesBegan(Point) override;
    void touchesEnded(Point) override;
    void touchesCancelled() override;

private:
    AlertButtonSpec m_spec;
    std::function<void()> m_tap;
    bool m_highlighted { false };
};

class AlertPanelView : public View {
public:
    AlertPanelView(bool sheet, std::optional<std::string> title, std::optional<std::string> message, std::vector<AlertButtonSpec> buttons,
        std::vector<std::shared_ptr<TextField>> fields, std::function<void(size_t index)> tap);
    const char* className() const override { return "AlertPanelView"; }

    // Sizes and places the panel inside the container's bounds.
    void place(Size container, double bottomInset);
    void draw(GraphicsContext&) const override;
    bool handlesTouches() const override { return true; }
    // The buttons' views in the order of the buttons given.
    const std::vector<std::shared_ptr<AlertButtonView>>& buttonViews() const { return m_buttons; }

    // The lines the title and the message are drawn in.
    const std::vector<std::string>& titleLines() const { return m_titleLines; }
    const std::vector<std::string>& messageLines() const { return m_messageLines; }
    // The height of everything the panel holds; above the panel's own height it scrolls.
    double contentHeight() const { return m_contentHeight; }
    bool isScrollable() const;
    // The height of the part of an alert its text scrolls in while the fields and buttons stay
    // in view below it; 0 when the text does not scroll on its own.
    double textViewportHeight() const { return m_textViewportHeight; }
    double scrollOffset() const { return m_scrollOffset; }
    // Clamped to the content.
    void setScrollOffset(double);

    // Only a panel that scrolls whole moves its buttons; a text that scrolls alone moves only
    // its own drawing.
    // The panel holds the keyboard while it is shown: Return presses its preferred button,
    // Escape answers a panel of one button with that button, any other with its cancel button;
    // every other key (and these where the panel has no such button) goes nowhere.
    bool keyDown(Key) override;
    bool holdsKeyboard() const override { return true; }
    std::optional<size_t> escapeButtonIndex() const;
    // The button Return presses: the only one, or an alert's one enabled button that is not its
    // cancel (OK, the confirming choice, a prompt's done). A sheet of several choices, or an
    // alert of several, has none.
    std::optional<size_t> preferredButtonIndex() const;
    // Replaces what Escape does (a panel whose cancel is no button).
    void setEscapeHandler(std::function<void()> handler) { m_escape = std::move(handler); }

    Point contentOrigin() const override { return { 0, m_textViewportHeight > 0 ? 0 : m_scrollOffset }; }
    bool scrollWheel(const ScrollWheelEvent&) override;

    static constexpr double alertWidth = 270;
    static constexpr double alertButtonHeight = 44;
    static constexpr double sheetButtonHeight = 57;
    // The line heights of an alert's title and of every message or sheet title.
    static constexpr double alertTitleLineHeight = 22;
    static constexpr double textLineHeight = 18;
    // What the panel keeps free of the window's edges (an alert above and below it, a sheet
    // above it, under the status bar).
    static constexpr double edgeMargin = 20;
    // The least room a text scrolling on its own is given; with less, all of the panel scrolls.
    static constexpr double minimumTextViewportHeight = 3 * textLineHeight;
    // A wheel notch scrolls this far.
    static constexpr double wheelStep = 40;

private:
    // The title's and message's lines for a text width, and the height they take (m_textHeight).
    void layOutTexts(double textWidth);
    // An alert in the container's middle; a sheet at its bottom, above the bottom inset.
    void placeAlert(Size container, double width, double fieldsHeight);
    void placeSheet(Size container, double bottomInset, double width);
    // A panel taller than its room scrolls by dragging (and the wheel).
    void updateScrolling();

    bool m_sheet;
    std::optional<std::string> m_title;
    std::optional<std::string> m_message;
    std::vector<std::shared_ptr<AlertButtonView>> m_buttons;
    std::vector<std::shared_ptr<TextField>> m_fields;
    std::function<void()> m_escape;
    void panned();

    double m_headerHeight { 0 };
    double m_textHeight { 0 };
    double m_textViewportHeight { 0 };
    bool m_laidOut { false };
    double m_laidOutWidth { 0 };
    std::vector<std::string> m_titleLines;
    std::vector<std::string> m_messageLines;
    double m_contentHeight { 0 };
    double m_scrollOffset { 0 };
    double m_offsetAtPanStart { 0 };
    std::shared_ptr<PanGestureRecognizer> m_pan;
    // Sheet: the height of the main group (the cancel group follows after a gap).
    double m_mainGroupHeight { 0 };
    bool m_sideBySide { false };
    std::vector<Rect> m_separators;
};

// The dimmed backdrop; a tap on it (outside the panel) calls the handler.
class AlertBackdropView : public View {
public:
    explicit AlertBackdropView(Rect frame = {})
        : View(frame)
    {
        setBackgroundColor(Color::gray(0, 0.4));
    }
    const char* className() const override { return "AlertBackdropView"; }
    bool handlesTouches() const override { return true; }
    // From the moment it is put up (while it still fades in) the panel on it has the keys.
    bool holdsKeyboard() const override { return true; }
    void touchesEnded(Point) override
    {
        if (onTapOutside)
            onTapOutside();
    }
    std::function<void()> onTapOutside;
};

// Places the panel that a presented alert or sheet holds in its backdrop view, above the
// window's bottom safe area.
void placeAlertPanelInBackdrop(View& backdrop);

} // namespace ui
