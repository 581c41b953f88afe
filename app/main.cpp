#include <QApplication>

#include "app/Startup.h"
#include "core/StoreOwner.h"
#include "mainwindow/SessionEnd.h"
#include "mainwindow/frmMain.h"
#include "player/PlayerWindow.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vellomar"));
    QApplication::setOrganizationName(QStringLiteral("Tessarine"));
    // The program's connection lives here, closed before the application goes.
    const StoreOwner store;
    const SharedObjectsGuard sharedObjects;
    // The player window plays on when the main window closes: it belongs to the program.
    PlayerWindow players;
    SessionEnd sessionEnd(players);
    Main([&players, &sessionEnd] {
        auto* window = new frmMain(players);
        sessionEnd.setMainWindow(window);
        return window;
    });
    return app.exec();
}
