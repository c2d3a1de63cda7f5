/*
 * Keeps overlays on the navigation controller's view upright and centred. turnUpright
 * counter-rotates each overlay by the interface's target angle alongside a size transition, then
 * rounds its matrix when the transition ends; keepCentred places the overlays at that view's
 * middle. The overlays callback is asked once for the animation and once more for the completion.
 */
#include "web/KXOverlayTurning.h"

#include "ui/NavigationController.h"

#include <cmath>

namespace KXOverlayTurning {

void turnUpright(ui::TransitionCoordinator& coordinator, Overlays overlays, std::function<void()> afterCompletion)
{
    const ui::AffineTransform target = coordinator.targetTransform();
    coordinator.animateAlongsideTransition([overlays, target] {
        const float angle = std::atan2(static_cast<float>(target.b), static_cast<float>(target.a));
        for (const auto& overlay : overlays()) {
            if (!overlay)
                continue;
            const float current = static_cast<float>(overlay->layerValueForKeyPath("transform.rotation.z"));
            // Example: a quarter turn gives a=0 and b=1, so the angle is π/2 and each overlay's z
            // rotation drops by about π/2; the leftover 0.0001 is rounded away in the completion.
            overlay->setLayerValueForKeyPath((0.0001f - angle) + current, "transform.rotation.z");
        } }, [overlays, afterCompletion = std::move(afterCompletion)] {
        for (const auto& overlay : overlays()) {
            if (!overlay)
                continue;
            ui::AffineTransform transform = overlay->transform();
            transform.a = std::round(transform.a);
            transform.b = std::round(transform.b);
            transform.c = std::round(transform.c);
            transform.d = std::round(transform.d);
            overlay->setTransform(transform);
        }
        if (afterCompletion)
            afterCompletion(); });
}

void keepCentred(ui::ViewController& page, const std::vector<std::shared_ptr<ui::View>>& overlays)
{
    auto* navigation = page.navigationController();
    if (!navigation)
        return;
    const ui::Point center = navigation->view()->bounds().center();
    for (const auto& overlay : overlays) {
        if (overlay)
            overlay->setCenter(center);
    }
}

} // namespace KXOverlayTurning
