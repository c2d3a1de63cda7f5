#pragma once

// A two-page onboarding screen the size of the application's window: the images "loading1" and
// "loading2" over random background colours, a next button on the first page, an enter button
// "立即体验" on the second that hides the whole view, and page dots (GuideView) over the first
// page. Nothing in the app shows it; the first-run guide is VHGuidePageHUD.
#include "ui/ScrollView.h"

#include <cstdint>
#include <memory>
#include <random>
#include <string>

class GuideView;

namespace ui {
class Button;
class ImageView;
}

class LeadScrollView : public ui::ScrollView, public ui::ScrollViewDelegate {
public:
    // init: the view fully built.
    static std::shared_ptr<LeadScrollView> init();
    LeadScrollView();
    const char* className() const override { return "LeadScrollView"; }

    void createScrollView();
    // A new image view for one page over a random colour; the caller adds it.
    std::shared_ptr<ui::ImageView> addSubviewImage(const std::string& imageName, ui::Rect rect);
    // Adds the enter button to the second page of a view whose frame gives the width and height.
    void showButton(const ui::View& sizeView);
    // Scrolls to the page the button's tag names.
    void buttonClick(ui::Button&);
    void hiddenScroller(ui::Object* sender);
    // ^ui::ScrollViewDelegate: the log line and the dots.
    void scrollViewDidScroll(ui::ScrollView&) override;

    std::shared_ptr<GuideView> guideView() const { return m_guideView; }
    std::shared_ptr<ui::Button> nextButton() const { return m_nextButton; }
    std::shared_ptr<ui::Button> enterButton() const { return m_enterButton; }

    // The page colours come from this generator; tests seed it to fix them.
    static std::mt19937& colourGenerator();

private:
    std::shared_ptr<GuideView> m_guideView;
    std::shared_ptr<ui::Button> m_nextButton;
    std::shared_ptr<ui::Button> m_enterButton;
};
