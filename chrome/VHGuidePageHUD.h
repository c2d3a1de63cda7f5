#pragma once

// The first-run guide: a full-screen view that pages horizontally through a row of still or
// animated (GIF) images, with a skip button, page dots and, on the last page, a tap or an
// enter button that leaves the guide. It fades out and removes itself when dismissed, unless a
// completion block is set. A second constructor shows a looping video with a start button.
//
// Paging input on the desktop is the paging scroll view's (ui/ScrollView.h): horizontal drags,
// the wheel and touchpad, and the left and right arrow keys.
#include "ui/ScrollView.h"
#include "ui/View.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class Button;
class Control;
class GestureRecognizer;
class ImageView;
class MoviePlayerController;
class PageControl;
}

class VHGuidePageHUD : public ui::View, public ui::ScrollViewDelegate {
public:
    // vh_initWithFrame:imageNameArray:buttonIsHidden: and vh_initWithFrame:videoURL:
    static std::shared_ptr<VHGuidePageHUD> vh_initWithFrame(ui::Rect frame, std::vector<std::string> imageNameArray, bool buttonIsHidden);
    static std::shared_ptr<VHGuidePageHUD> vh_initWithFrame(ui::Rect frame, const std::string& videoURL);

    explicit VHGuidePageHUD(ui::Rect frame);
    const char* className() const override { return "VHGuidePageHUD"; }

    // Properties.
    const std::function<void()>& completion() const { return m_completion; }
    void setCompletion(std::function<void()> block) { m_completion = std::move(block); }
    bool slideInto() const { return m_slideInto; }
    void setSlideInto(bool value) { m_slideInto = value; }
    std::shared_ptr<ui::ImageView> touchImageView() const { return m_touchImageView; }
    void setTouchImageView(std::shared_ptr<ui::ImageView> view) { m_touchImageView = std::move(view); }
    // Set only when the buttons are hidden: then reaching the last page ends the guide.
    const std::optional<std::vector<std::string>>& imageArray() const { return m_imageArray; }
    void setImageArray(std::optional<std::vector<std::string>> names) { m_imageArray = std::move(names); }
    std::shared_ptr<ui::PageControl> imagePageControl() const { return m_imagePageControl; }
    void setImagePageControl(std::shared_ptr<ui::PageControl> control) { m_imagePageControl = std::move(control); }
    std::int64_t slideIntoNumber() const { return m_slideIntoNumber; }
    void setSlideIntoNumber(std::int64_t value) { m_slideIntoNumber = value; }
    std::shared_ptr<ui::MoviePlayerController> playerController() const { return m_playerController; }

    // Dismissal: the skip, enter and start buttons' action.
    void buttonClick(ui::Object* sender);
    void tapLastImageView(ui::GestureRecognizer&);
    // ^ui::ScrollViewDelegate: page tracking and the end-of-guide rules; the pages on screen.
    void scrollViewDidEndDecelerating(ui::ScrollView&) override;
    void scrollViewDidScroll(ui::ScrollView&) override;
    void removeGuidePageHUD();

    // The parts built by the image constructor (tests and the base page).
    const std::vector<std::string>& imageNameArray() const { return m_imageNames; }
    std::shared_ptr<ui::ScrollView> guideScrollView() const { return m_scrollView; }
    std::shared_ptr<ui::Button> skipButton() const { return m_skipButton; }
    std::shared_ptr<ui::Button> enterButton() const { return m_enterButton; }
    std::shared_ptr<ui::Button> startButton() const { return m_startButton; }
    const std::vector<std::shared_ptr<ui::View>>& pages() const { return m_pages; }

    // The guide lies over the page: presses on it never reach the web content.
    bool handlesTouches() const override { return true; }

private:
    // The steps that build the guide: the paging scroll view, the skip button, one page per
    // image, the last page's way in, the page dots.
    void addPagingScrollView(ui::Rect frame, size_t pageCount);
    void addSkipButton(double width);
    std::shared_ptr<ui::View> addPage(size_t index, ui::Size, const std::string& imageName);
    void makeEnterPage(ui::View& page, ui::Size);
    void addPageDots(ui::Size, size_t pageCount);
    // What a tap on the skip or enter button does.
    std::function<void(ui::Control&)> clickHandler();

    // Pages are decoded as they come near the screen and let go when they are far from it;
    // only those on screen are drawn.
    void updatePagesOnScreen();

    std::function<void()> m_completion;
    bool m_slideInto { false };
    std::shared_ptr<ui::ImageView> m_touchImageView;
    std::optional<std::vector<std::string>> m_imageArray;
    std::shared_ptr<ui::PageControl> m_imagePageControl;
    std::int64_t m_slideIntoNumber { 0 };
    std::shared_ptr<ui::MoviePlayerController> m_playerController;

    std::vector<std::string> m_imageNames;
    std::shared_ptr<ui::ScrollView> m_scrollView;
    std::shared_ptr<ui::Button> m_skipButton;
    std::shared_ptr<ui::Button> m_enterButton;
    std::shared_ptr<ui::Button> m_startButton;
    std::vector<std::shared_ptr<ui::View>> m_pages;
    // For each still page: whether its image is decoded or on its way.
    std::vector<bool> m_pageImageLoaded;
    bool m_dismissing { false };
};
