#pragma once

// The overlays on the test backend: a fresh loop and configuration (BackendTest), a bundle of
// the case's own files, user defaults, a window of the profile's screen to show views in, the
// log lines written, and pointer input as the window gets it.
#include "common/ScratchFolder.h"
#include "common/CapturedLog.h"
#include "common/Gif.h"
#include "../BackendFixture.h"

#include "base/Bundle.h"
#include "base/Log.h"
#include "base/UserDefaults.h"
#include "ui/Device.h"
#include "ui/Image.h"
#include "ui/Window.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace chrometest {

// Decodes any PNG as a 2 x 2 image: the overlays only need to tell found images from missing ones.
class PngSignatureDecoder final : public ui::ImageDecoder {
public:
    std::shared_ptr<ui::Image> decode(const std::vector<std::uint8_t>& data, double scale) override
    {
        if (data.size() < 8 || data[0] != 0x89 || data[1] != 'P')
            return nullptr;
        return std::make_shared<ui::Image>(2, 2, scale, std::vector<std::uint32_t>(4, 0xFF00FF00u));
    }
};

inline std::vector<std::uint8_t> pngBytes()
{
    return { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0 };
}

using testsupport::GifFrame;
using testsupport::makeGif;

// The palette of fixture GIFs, as premultiplied ARGB pixels.
inline const std::uint32_t gifPalette[4] = { 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF000000u };

class ChromeTest : public unittest::BackendTest {
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        ui::ImageDecoder::install(std::make_shared<PngSignatureDecoder>());
        m_root = m_scratch.path();
        std::filesystem::create_directories(m_root / "bundle");
        base::Bundle::setMainBundle(m_root / "bundle");
        base::UserDefaults::setStandardFile(m_root / "defaults.json");
        m_logged.clear();
        configure(base::Json::object());
        showScreen({ 375, 667 });
    }

    void TearDown() override
    {
        m_window.reset();
        m_loop->runPending();
        ui::Device::setCurrent(ui::DeviceProfile {});
        ui::Screen::setMainSize(ui::DeviceProfile {}.screenSize);
        base::Bundle::setMainBundle(std::filesystem::current_path());
        ui::ImageDecoder::install(nullptr);
        BackendTest::TearDown();
    }

    // A window of the screen size, for the device profile with that screen and scale.
    void showScreen(ui::Size screen, double scale = 2)
    {
        ui::DeviceProfile profile;
        profile.screenSize = screen;
        profile.scale = scale;
        ui::Device::setCurrent(profile);
        ui::Screen::setMainSize(screen);
        m_window = ui::Window::make({ 0, 0, screen.width, screen.height });
    }

    void writeBundleFile(const std::string& name, const std::vector<std::uint8_t>& bytes)
    {
        std::ofstream file(m_root / "bundle" / name, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    void tap(ui::Point point)
    {
        m_window->handlePointer(ui::TouchPhase::Began, point);
        m_window->handlePointer(ui::TouchPhase::Ended, point);
    }
    void drag(ui::Point from, ui::Point to, int steps = 8)
    {
        m_window->handlePointer(ui::TouchPhase::Began, from);
        for (int i = 1; i <= steps; ++i)
            m_window->handlePointer(ui::TouchPhase::Moved, { from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps });
        m_window->handlePointer(ui::TouchPhase::Ended, to);
    }
    size_t loggedCount(const std::string& line) const
    {
        auto lines = m_logged.lines();
        return size_t(std::count(lines.begin(), lines.end(), line));
    }

    std::filesystem::path m_root;
    std::shared_ptr<ui::Window> m_window;
    testsupport::ScratchFolder m_scratch { "chrome" };
    testsupport::CapturedLog m_logged;
};

} // namespace chrometest
