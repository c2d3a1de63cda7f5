#include "chrome/KXRightMenuView.h"

KXRightMenuView::KXRightMenuView(ui::Rect frame)
    : ui::View(frame)
{
    setHidden(true);
}

void KXRightMenuView::switchMenu()
{
    m_open = !m_open;
    setHidden(!m_open);
}
