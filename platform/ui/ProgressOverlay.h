#pragma once

// The one progress overlay of the app: a spinner with or without a status text, or an info,
// success or error icon with a text that goes away after the overlay's own display time; it
// can be dismissed at once or after a delay, with a completion.
#include <functional>
#include <string>

namespace ui {

class ProgressOverlay {
public:
    enum class Style { Light, Dark };
    enum class Kind { None, Spinner, Info, Success, Error };

    static void setDefaultStyle(Style);
    static Style defaultStyle();

    static void show();
    static void showWithStatus(const std::string& status);
    static void showInfoWithStatus(const std::string& status);
    static void showSuccessWithStatus(const std::string& status);
    static void showErrorWithStatus(const std::string& status);
    static void dismiss();
    static void dismissWithDelay(double seconds, std::function<void()> completion = {});

    // What shows now (read by the renderer and by tests).
    static bool isVisible();
    static Kind kind();
    static const std::string& status();
    // The display time of an icon with a text: longer texts stay longer.
    static double displayDurationForString(const std::string&);

    // Called on every change, so the host can redraw the overlay.
    static void setObserver(std::function<void()>);
    static void reset();
};

} // namespace ui
