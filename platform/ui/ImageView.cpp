/*
 * Shows an image in its bounds by content mode, and loads named images in the background through
 * one process-wide serial queue. A generation counter and a shared atomic flag cancel loads: the
 * flag stops a queued decode from starting, and the generation makes a finished one discard its
 * result. Drawing tints template images and clips aspect fill to the bounds.
 */
#include "ui/ImageView.h"

#include "base/RunLoop.h"
#include "ui/GraphicsContext.h"

#include <algorithm>
#include <deque>
#include <mutex>

namespace ui {

std::shared_ptr<ImageView> ImageView::make(std::shared_ptr<Image> image)
{
    Rect frame;
    if (image)
        frame.size = image->size();
    auto view = std::make_shared<ImageView>(frame);
    view->m_image = std::move(image);
    return view;
}

void ImageView::setImage(std::shared_ptr<Image> image)
{
    // Any load still in flight now finds a different generation on the main queue and drops its
    // image.
    ++m_imageGeneration;
    if (m_pendingLoad)
        m_pendingLoad->store(false);
    m_pendingLoad.reset();
    m_image = std::move(image);
    setNeedsDisplay();
}

namespace {

    // Image decodes in the background, one after another: large images take their room in the
    // decoded-image budget in turn, and the shared background threads stay free for the rest.
    class SerialDecodes {
    public:
        static void add(base::Task task)
        {
            // Never deleted, so a drain still running on a background thread cannot outlive it.
            static SerialDecodes* decodes = new SerialDecodes;
            std::lock_guard lock(decodes->m_mutex);
            decodes->m_tasks.push_back(std::move(task));
            // Only one drain runs at a time; a running drain will reach this task.
            if (decodes->m_draining)
                return;
            decodes->m_draining = true;
            base::GlobalQueue::async([] { decodes->drain(); });
        }

    private:
        void drain()
        {
            for (;;) {
                base::Task task;
                {
                    std::lock_guard lock(m_mutex);
                    if (m_tasks.empty()) {
                        // The empty check and clearing the flag share add's lock, so a task pushed
                        // meanwhile either is seen here or starts a new drain.
                        m_draining = false;
                        return;
                    }
                    task = std::move(m_tasks.front());
                    m_tasks.pop_front();
                }
                // Runs outside the lock, so add can queue more while this decode works.
                task();
            }
        }

        std::mutex m_mutex;
        std::deque<base::Task> m_tasks;
        bool m_draining { false };
    };

} // namespace

void ImageView::loadImageNamed(std::string name)
{
    // Cancels the previous load and bumps the generation first, so the generation captured next
    // belongs to this load alone.
    setImage(nullptr);
    const unsigned generation = m_imageGeneration;
    // The size at call time; with a zero side the image is decoded at its own size.
    const Size drawnSize = bounds().size;
    auto wanted = std::make_shared<std::atomic<bool>>(true);
    m_pendingLoad = wanted;
    std::weak_ptr<ImageView> weakView = std::static_pointer_cast<ImageView>(shared_from_this());
    SerialDecodes::add([weakView, generation, drawnSize, wanted, name = std::move(name)] {
        // A load that another image replaced meanwhile decodes nothing.
        if (!wanted->load())
            return;
        auto image = drawnSize.width > 0 && drawnSize.height > 0 ? Image::imageNamed(name, drawnSize) : Image::imageNamed(name);
        base::MainQueue::async([weakView, generation, image = std::move(image)]() mutable {
            auto view = weakView.lock();
            // A later setImage or loadImageNamed has changed the generation, so this result is
            // stale.
            if (!view || view->m_imageGeneration != generation)
                return;
            view->m_image = std::move(image);
            view->m_pendingLoad.reset();
            view->setNeedsDisplay();
        });
    });
}

void ImageView::setContentMode(ContentMode mode)
{
    m_contentMode = mode;
    setNeedsDisplay();
}

Rect ImageView::imageRect() const
{
    Rect b = bounds();
    if (!m_image)
        return {};
    Size s = m_image->size();
    // An empty image gives an empty rect, which draw skips.
    if (s.width <= 0 || s.height <= 0)
        return {};
    switch (m_contentMode) {
    case ContentMode::ScaleToFill:
        return b;
    case ContentMode::Center:
        // Center keeps the natural size; it may run past the bounds and is not clipped.
        return { b.midX() - s.width / 2, b.midY() - s.height / 2, s.width, s.height };
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
        double sx = b.width() / s.width, sy = b.height() / s.height;
        // For bounds 200x100 and an image 400x400: sx is 0.5 and sy is 0.25. Fit uses 0.25, giving
        // 100x100 at x 50. Fill uses 0.5, giving 200x200 at y -50.
        double scale = m_contentMode == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
        Size d { s.width * scale, s.height * scale };
        return { b.midX() - d.width / 2, b.midY() - d.height / 2, d.width, d.height };
    }
    }
    // Any other mode value fills the bounds.
    return b;
}

void ImageView::draw(GraphicsContext& context) const
{
    if (!m_image)
        return;
    Rect r = imageRect();
    if (r.isEmpty())
        return;
    // A template image is only a shape, drawn in the tint colour.
    OptionalColor tint;
    if (m_image->renderingMode() == Image::RenderingMode::AlwaysTemplate)
        tint = tintColor().value_or(Color { 0, 122.0 / 255, 1, 1 });
    // Aspect fill spills over the bounds; it is cut at the edges.
    if (m_contentMode == ContentMode::ScaleAspectFill) {
        context.save();
        context.clipToRect(bounds());
        context.drawImage(*m_image, r, tint);
        // Undoes the clip so later drawing in this context is not cut to the bounds.
        context.restore();
        return;
    }
    context.drawImage(*m_image, r, tint);
}

} // namespace ui
