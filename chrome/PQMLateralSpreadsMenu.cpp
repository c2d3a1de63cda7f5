#include "chrome/PQMLateralSpreadsMenu.h"

PQMLateralSpreadsMenu::PQMLateralSpreadsMenu(ui::Rect frame)
    : ui::View(frame)
{
    setHidden(true);
}

void PQMLateralSpreadsMenu::switchMenu()
{
    m_open = !m_open;
    setHidden(!m_open);
}
