#include "chrome/KXADView.h"

#include "base/RunLoop.h"

#include <algorithm>
#include <chrono>

KXADView::KXADView(ui::Rect frame)
    : ui::View(frame)
{
    setBackgroundColor(ui::Color::white());
}

KXADView::~KXADView()
{
    if (m_countdown && base::RunLoop::hasMain())
        base::RunLoop::main().cancel(m_countdown);
}

void KXADView::setSeconds(int seconds)
{
    m_seconds = seconds;
    if (m_countdown)
        base::RunLoop::main().cancel(m_countdown);
    std::weak_ptr<KXADView> weakView = weakFromThis<KXADView>();
    m_countdown = base::MainQueue::after(std::chrono::duration<double>(std::max(seconds, 0)), [weakView] {
        if (auto view = weakView.lock()) {
            view->m_countdown = 0;
            view->removeFromSuperview();
        }
    });
}
