/*
 * Makes the player window on demand and keeps the main window's pointer beside it, so the two may
 * arrive in either order: window() passes the pointer to a new player, setMainWindow() to one
 * already made.
 */
#include "player/PlayerWindow.h"
#include "categories/frmCategoryName.h"
#include "core/Globals.h"
#include "core/MainWindowInterface.h"
#include "player/frmPlayer.h"

PlayerWindow::PlayerWindow() = default;

PlayerWindow::~PlayerWindow() = default;

frmPlayer& PlayerWindow::window()
{
    if (!m_window) {
        m_window = std::make_unique<frmPlayer>();
        m_window->setMainWindow(m_mainWindow);
        m_window->setCategoryDialog([this](frmPlayer& owner) {
            showCategoryNameDialog(&owner, owner.colFiles(), [this] {
                // Looked up when the callback runs, so a main window forgotten since then is
                // skipped.
                if (m_mainWindow)
                    m_mainWindow->LoadTree();
            });
        });
    }
    return *m_window;
}

void PlayerWindow::setMainWindow(MainWindowInterface* window)
{
    m_mainWindow = window;
    if (m_window)
        m_window->setMainWindow(window);
}

void PlayerWindow::forgetMainWindow(const MainWindowInterface* window)
{
    // A different main window registered in the meantime stays.
    if (m_mainWindow == window)
        setMainWindow(nullptr);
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
