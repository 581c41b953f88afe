#include "player/PlayerWindow.h"
#include "categories/frmCategoryName.h"
#include "core/Globals.h"
#include "player/frmPlayer.h"

PlayerWindow::PlayerWindow() = default;

PlayerWindow::~PlayerWindow() = default;

frmPlayer& PlayerWindow::window()
{
    if (!m_window) {
        m_window = std::make_unique<frmPlayer>();
        m_window->setCategoryDialog([](frmPlayer& owner) { showCategoryNameDialog(&owner, owner.colFiles()); });
    }
    return *m_window;
}

frmPlayer& PlayerWindow::show()
{
    frmPlayer& w = window();
    if (!G().PlayerOpen)
        w.Form_Load();
    if (w.isMinimized())
        w.showNormal();
    else
        w.show();
    w.raise();
    w.activateWindow();
    return w;
}
