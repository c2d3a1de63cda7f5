#pragma once

// The panels that alerts, action sheets and the share sheet draw: a dimmed backdrop over the
// window and a rounded panel with a title, a message, text fields and a column (or, for two
// alert buttons, a row) of buttons. Internal to platform/ui.
#include "ui/AlertController.h"
#include "ui/View.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ui {

struct AlertButtonSpec {
    std::string title;
    AlertAction::Style style { AlertAction::Style::Default };
    bool enabled { true };
};

class AlertButtonView : public View {
public:
    AlertButtonView(AlertButtonSpec spec, std::function<void()> tap) : m_spec(std::move(spec)), m_tap(std::move(tap)) { }
    const char* className() const override { return "AlertButtonView"; }
    const AlertButtonSpec& spec() const { return m_spec; }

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

    static constexpr double alertWidth = 270;
    static constexpr double alertButtonHeight = 44;
    static constexpr double sheetButtonHeight = 57;

private:
    bool m_sheet;
    std::optional<std::string> m_title;
    std::optional<std::string> m_message;
    std::vector<std::shared_ptr<AlertButtonView>> m_buttons;
    std::vector<std::shared_ptr<TextField>> m_fields;
    double m_headerHeight { 0 };
    // Sheet: the height of the main group (the cancel group follows after a gap).
    double m_mainGroupHeight { 0 };
    bool m_sideBySide { false };
    std::vector<Rect> m_separators;
};

// The dimmed backdrop; a tap on it (outside the panel) calls the handler.
class AlertBackdropView : public View {
public:
    explicit AlertBackdropView(Rect frame = {}) : View(frame) { setBackgroundColor(Color::gray(0, 0.4)); }
    const char* className() const override { return "AlertBackdropView"; }
    bool handlesTouches() const override { return true; }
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
