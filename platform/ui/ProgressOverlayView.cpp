#include "base/RunLoop.h"
#include "ui/GraphicsContext.h"
#include "ui/ProgressOverlay.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ui {

static constexpr int spokes = 12;

ProgressOverlayView::ProgressOverlayView(Rect frame)
    : View(frame)
{
    setUserInteractionEnabled(false);
    m_token = ProgressOverlay::addObserver([this] { update(); });
    update();
}

ProgressOverlayView::~ProgressOverlayView()
{
    ProgressOverlay::removeObserver(m_token);
}

void ProgressOverlayView::update()
{
    bool visible = ProgressOverlay::isVisible();
    setHidden(!visible);
    bool spinning = visible && ProgressOverlay::kind() == ProgressOverlay::Kind::Spinner;
    if (spinning && !m_timer && base::RunLoop::hasMain()) {
        // One turn a second: the bright spoke moves on twelve times a second. Only the box is
        // drawn again, not what lies around it (the whole page, a splash image).
        m_timer = base::Timer::scheduled(1.0 / spokes, true, [this](base::Timer&) {
            m_phase = (m_phase + 1) % spokes;
            setNeedsDisplayInRect(boxRect());
        });
    } else if (!spinning) {
        m_timer.reset();
    }
    setNeedsDisplay();
}

static Size statusSize(const std::string& status, double maxWidth)
{
    if (status.empty())
        return {};
    Size size = TextMeasurer::measureText(status, Font::systemFont(15));
    return { std::min(size.width, maxWidth), size.height };
}

Rect ProgressOverlayView::boxRect() const
{
    Rect b = bounds();
    Size text = statusSize(ProgressOverlay::status(), b.width() * 0.8 - 32);
    double width = std::max(100.0, text.width + 32);
    double height = text.height > 0 ? 100 + text.height : 100;
    return { b.midX() - width / 2, b.midY() - height / 2, width, height };
}

void ProgressOverlayView::draw(GraphicsContext& context) const
{
    auto kind = ProgressOverlay::kind();
    if (kind == ProgressOverlay::Kind::None)
        return;
    bool dark = ProgressOverlay::defaultStyle() == ProgressOverlay::Style::Dark;
    Color box = dark ? Color::gray(0, 0.85) : Color::gray(1, 0.95);
    Color ink = dark ? Color::white() : Color::gray(0.2);
    Rect r = boxRect();
    context.fillRoundedRect(r, 14, box);
    const std::string& status = ProgressOverlay::status();
    double iconCenterY = status.empty() ? r.midY() : r.minY() + 44;
    Point c { r.midX(), iconCenterY };
    switch (kind) {
    case ProgressOverlay::Kind::Spinner:
        for (int i = 0; i < spokes; ++i) {
            double angle = 2 * std::numbers::pi * i / spokes;
            // Spokes behind the bright one fade out.
            int age = (m_phase - i + spokes) % spokes;
            Color color = ink;
            color.alpha *= 1.0 - 0.75 * age / (spokes - 1);
            Path spoke;
            spoke.moveTo({ c.x + 9 * std::cos(angle), c.y + 9 * std::sin(angle) });
            spoke.lineTo({ c.x + 18 * std::cos(angle), c.y + 18 * std::sin(angle) });
            context.strokePath(spoke, color, 2.5);
        }
        break;
    case ProgressOverlay::Kind::Info: {
        Path ring;
        ring.addArc(c, 14, 0, 2 * std::numbers::pi, true);
        context.strokePath(ring, ink, 2);
        context.fillRect({ c.x - 1.25, c.y - 3, 2.5, 10 }, ink);
        context.fillRect({ c.x - 1.25, c.y - 8.5, 2.5, 2.5 }, ink);
        break;
    }
    case ProgressOverlay::Kind::Success: {
        Path check;
        check.moveTo({ c.x - 12, c.y });
        check.lineTo({ c.x - 4, c.y + 8 });
        check.lineTo({ c.x + 13, c.y - 10 });
        context.strokePath(check, ink, 3);
        break;
    }
    case ProgressOverlay::Kind::Error: {
        Path cross;
        cross.moveTo({ c.x - 11, c.y - 11 });
        cross.lineTo({ c.x + 11, c.y + 11 });
        cross.moveTo({ c.x + 11, c.y - 11 });
        cross.lineTo({ c.x - 11, c.y + 11 });
        context.strokePath(cross, ink, 3);
        break;
    }
    case ProgressOverlay::Kind::None:
        break;
    }
    if (!status.empty())
        context.drawText(status, { r.minX() + 16, r.minY() + 76, r.width() - 32, r.height() - 88 }, Font::systemFont(15), ink, TextAlignment::Center);
}

} // namespace ui
