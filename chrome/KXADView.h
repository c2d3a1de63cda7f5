#pragma once

// The splash view of later launches: it covers the screen with the launch image that fits the
// screen size, optionally shows a skip button that counts down the remaining seconds, and
// removes itself when the count runs out.
//
// Launch images are looked up by the text of the main screen's size in points ("{375, 667}"),
// both orientations of one screen naming the same image. 414 x 896 point screens exist at two
// scales: the profile's scale picks the 3x image at 3 and the 2x image otherwise. A size the
// table does not name shows no image: the view is transparent over the page, with only the skip
// button (when configured), until the count ends.
#include "ui/View.h"

#include <map>
#include <memory>
#include <string>

namespace base {
class Timer;
}
namespace ui {
class Button;
class ImageView;
}

class KXADView : public ui::View {
public:
    // initWithFrame:
    static std::shared_ptr<KXADView> make(ui::Rect frame);
    explicit KXADView(ui::Rect frame);
    ~KXADView() override;
    const char* className() const override { return "KXADView"; }

    void setupUI();
    int seconds() const { return m_seconds; }
    // Stores the length and (re)starts the countdown.
    void setSeconds(int seconds);
    void updateTime();
    void timerAction();
    void skipButtonAction();

    int secondsRemain() const { return m_secondsRemain; }
    void setSecondsRemain(int value) { m_secondsRemain = value; }
    std::shared_ptr<ui::ImageView> imageView() const { return m_imageView; }
    const std::map<std::string, std::string>& launchImageNameDict() const { return m_launchImageNameDict; }
    std::shared_ptr<ui::Button> secondsRemainButton() const { return m_secondsRemainButton; }
    std::shared_ptr<base::Timer> timer() const { return m_timer; }

    // The launch image's name for a screen size; empty when the table names none.
    static std::string launchImageNameForScreenSize(ui::Size);

    // The splash lies over the page: presses on it never reach the web content.
    bool handlesTouches() const override { return true; }

private:
    void stopTimer();

    int m_seconds { 0 };
    int m_secondsRemain { 0 };
    std::shared_ptr<ui::ImageView> m_imageView;
    std::map<std::string, std::string> m_launchImageNameDict;
    std::shared_ptr<ui::Button> m_secondsRemainButton;
    std::shared_ptr<base::Timer> m_timer;
};
