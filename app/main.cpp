#include <QApplication>

#include "app/Startup.h"
#include "core/StoreOwner.h"
#include "mainwindow/SessionEnd.h"
#include "mainwindow/frmMain.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vellomar"));
    QApplication::setOrganizationName(QStringLiteral("Tessarine"));
    // The program's connection lives here, closed before the application goes.
    const StoreOwner store;
    const SharedObjectsGuard sharedObjects;
    const SessionEnd sessionEnd;
    Main([] { return new frmMain; });
    return app.exec();
}
