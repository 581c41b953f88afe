#pragma once
#include <memory>

class MainWindowInterface;
class frmPlayer;

// Owns the program's one player window. The program's start makes it and hands it to the
// main window, so the window plays on when the main window closes; it is made on first use
// and goes with its owner.
class PlayerWindow {
public:
    PlayerWindow();
    ~PlayerWindow();
    PlayerWindow(const PlayerWindow&) = delete;
    PlayerWindow& operator=(const PlayerWindow&) = delete;

    // The window, made on first use.
    frmPlayer& window();
    // Shows it modeless (its load runs when it is not open) and brings it to the front.
    frmPlayer& show();
    // The window once made; nullptr before (a language switch re-captions only a made one).
    frmPlayer* existing() const { return m_window.get(); }

    // The main window gives itself here when it is made and takes itself back when it goes
    // (`forgetMainWindow`); the player's main-window button shows it, and a category made
    // from the player reloads its tree, also while it is closed.
    void setMainWindow(MainWindowInterface* window);
    void forgetMainWindow(const MainWindowInterface* window);

private:
    std::unique_ptr<frmPlayer> m_window;
    MainWindowInterface* m_mainWindow = nullptr;
};
