#pragma once

// Shared pieces of the toolkit's unit tests: a graphics context that records what is drawn,
// a fresh manual run loop per test, and a view that passes pointers to its content as a web
// view does.
#include "testing/ManualRunLoop.h"
#include "ui/GraphicsContext.h"
#include "ui/Image.h"
#include "ui/NavigationController.h"
#include "ui/ProgressOverlay.h"
#include "ui/View.h"
#include "ui/Window.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace uitest {

struct DrawCall {
    enum class Kind { FillRect,
        FillRoundedRect,
        StrokeRoundedRect,
        FillPath,
        StrokePath,
        Text,
        Image } kind;
    ui::Rect rect; // in window coordinates (the context's transform applied)
    ui::Color color;
    std::string text;
    const ui::Image* image { nullptr };
    ui::OptionalColor tint;
    ui::Font font;
};

class RecordingContext final : public ui::GraphicsContext {
public:
    void save() override { m_stack.push_back(m_ctm); }
    void restore() override
    {
        m_ctm = m_stack.back();
        m_stack.pop_back();
    }
    void concatTransform(const ui::AffineTransform& t) override { m_ctm = t.concat(m_ctm); }
    void clipToRect(ui::Rect) override { }
    void beginTransparencyLayer(double) override { ++layers; }
    void endTransparencyLayer() override { }

    void fillRect(ui::Rect r, const ui::Color& c) override { record(DrawCall::Kind::FillRect, r, c); }
    void fillRoundedRect(ui::Rect r, double, const ui::Color& c) override { record(DrawCall::Kind::FillRoundedRect, r, c); }
    void strokeRoundedRect(ui::Rect r, double, const ui::Color& c, double) override { record(DrawCall::Kind::StrokeRoundedRect, r, c); }
    void fillPath(const ui::Path&, const ui::Color& c) override { record(DrawCall::Kind::FillPath, {}, c); }
    void strokePath(const ui::Path&, const ui::Color& c, double) override { record(DrawCall::Kind::StrokePath, {}, c); }
    void drawText(const std::string& text, ui::Rect r, const ui::Font& font, const ui::Color& c, ui::TextAlignment) override
    {
        record(DrawCall::Kind::Text, r, c).text = text;
        calls.back().font = font;
    }
    void drawImage(const ui::Image& image, ui::Rect r, const ui::OptionalColor& tint) override
    {
        auto& call = record(DrawCall::Kind::Image, r, ui::Color::clear());
        call.image = &image;
        call.tint = tint;
    }

    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        for (auto& call : calls) {
            if (call.kind == DrawCall::Kind::Text)
                out.push_back(call.text);
        }
        return out;
    }
    const DrawCall* findText(const std::string& text) const
    {
        for (auto& call : calls) {
            if (call.kind == DrawCall::Kind::Text && call.text == text)
                return &call;
        }
        return nullptr;
    }
    size_t count(DrawCall::Kind kind) const
    {
        size_t n = 0;
        for (auto& call : calls)
            n += call.kind == kind;
        return n;
    }

    std::vector<DrawCall> calls;
    int layers { 0 };

private:
    DrawCall& record(DrawCall::Kind kind, ui::Rect r, const ui::Color& c)
    {
        ui::Point a = m_ctm.apply(r.origin), b = m_ctm.apply({ r.maxX(), r.maxY() });
        ui::Rect mapped { std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y) };
        calls.push_back({ kind, mapped, c, {}, nullptr, std::nullopt, {} });
        return calls.back();
    }

    ui::AffineTransform m_ctm;
    std::vector<ui::AffineTransform> m_stack;
};

// A view whose pointer events belong to content the backend draws (as a web view's do).
class ContentView : public ui::View {
public:
    using View::View;
    bool passesPointerToContent() const override { return true; }
};

inline std::shared_ptr<ui::Image> solidImage(int w, int h, double scale = 1)
{
    return std::make_shared<ui::Image>(w, h, scale, std::vector<std::uint32_t>(static_cast<size_t>(w * h), 0xff000000u));
}

// A press and release at one point of the window; true when something took the press.
inline bool tap(ui::Window& window, ui::Point p)
{
    bool taken = window.handlePointer(ui::TouchPhase::Began, p);
    window.handlePointer(ui::TouchPhase::Ended, p);
    return taken;
}

// A fresh manual clock for each test; the progress overlay starts hidden.
class UiTest : public testing::Test {
protected:
    void SetUp() override
    {
        loop = testbackend::ManualRunLoop::install();
        ui::ProgressOverlay::reset();
    }
    void TearDown() override
    {
        // Let running animations and their completions end on this test's clock.
        loop->advance(5);
        ui::ProgressOverlay::reset();
    }

    std::shared_ptr<testbackend::ManualRunLoop> loop;
};

// A page of the given class as the root of a key window of the phone's size.
template <typename Page = ui::ViewController>
class PageInKeyWindow : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        window = ui::Window::make({ 0, 0, 375, 667 });
        page = std::make_shared<Page>();
        window->setRootViewController(page);
        window->makeKeyAndVisible();
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<Page> page;
};

// A page in a navigation controller, the root of a key window of the phone's size.
struct PageInNavigation {
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::ViewController> page;
    std::shared_ptr<ui::NavigationController> navigation;
};

inline PageInNavigation showPageInNavigation()
{
    PageInNavigation shown { ui::Window::make({ 0, 0, 375, 667 }), std::make_shared<ui::ViewController>(), nullptr };
    shown.navigation = ui::NavigationController::make(shown.page);
    shown.window->setRootViewController(shown.navigation);
    shown.window->makeKeyAndVisible();
    return shown;
}

} // namespace uitest
