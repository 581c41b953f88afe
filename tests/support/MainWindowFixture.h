#pragma once
// The main window as the program's start makes it, for tests that drive it.
#include "mainwindow/frmMain.h"
#include "player/PlayerWindow.h"

namespace testsupport {

// Made before the main window and gone after it, as main() holds the program's owner.
struct PlayerWindowHolder {
    PlayerWindow players;
};

// A main window with an owner of the player window of its own (main() hands the program's
// to its window); tests reach it through playerWindow().
class OwnedMainWindow : private PlayerWindowHolder, public frmMain {
public:
    OwnedMainWindow() : frmMain(players) { }
};

} // namespace testsupport
