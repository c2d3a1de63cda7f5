#include "base/RunLoop.h"
#include "ui/GraphicsContext.h"
#include "ui/ProgressOverlay.h"
#include "ui/TextView.h"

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

static Font statusFont()
{
    return Font::systemFont(15);
}

const ProgressOverlayView::StatusLines& ProgressOverlayView::statusLines() const
{
    // A long status (a failed download's reason, the text of a scanned code) is broken into
    // lines no wider than the box may be, as many as the window has room for; the last one
    // shown ends with an ellipsis when the text goes on. Kept until the text or the size changes:
    // the spinner asks for the box at every step.
    const std::string& status = ProgressOverlay::status();
    const Rect b = bounds();
    if (m_lines.status == status && m_lines.bounds == b)
        return m_lines;
    m_lines = { status, b, {}, {} };
    if (status.empty())
        return m_lines;
    const double maxWidth = std::max(1.0, b.width() * 0.8 - 32);
    m_lines.lines = wrapText(textForLayout(status, "ProgressOverlayView"), statusFont(), maxWidth);
    const std::string& first = m_lines.lines.front();
    const double lineHeight = std::max(1.0, TextMeasurer::measureText(first.empty() ? std::string(" ") : first, statusFont()).height);
    const size_t room = static_cast<size_t>(std::max(1.0, std::floor((b.height() * 0.8 - 100) / lineHeight)));
    if (m_lines.lines.size() > room) {
        m_lines.lines.resize(room);
        m_lines.lines.back() += "…";
    }
    for (const auto& line : m_lines.lines) {
        m_lines.size.width = std::max(m_lines.size.width, std::min(TextMeasurer::measureText(line, statusFont()).width, maxWidth));
        m_lines.size.height += lineHeight;
    }
    return m_lines;
}

Rect ProgressOverlayView::boxRect() const
{
    Rect b = bounds();
    Size text = statusLines().size;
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
    const auto& text = statusLines();
    const double lineHeight = text.lines.empty() ? 0 : text.size.height / static_cast<double>(text.lines.size());
    double y = r.minY() + 82;
    for (const auto& line : text.lines) {
        context.drawText(line, { r.minX() + 16, y, r.width() - 32, lineHeight }, statusFont(), ink, TextAlignment::Center);
        y += lineHeight;
    }
}

} // namespace ui
