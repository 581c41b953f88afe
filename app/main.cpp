#include <QApplication>

#include "core/Startup.h"
#include "mainwindow/SessionEnd.h"
#include "mainwindow/frmMain.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vellomar"));
    QApplication::setOrganizationName(QStringLiteral("Tessarine"));
    // However main is left, the database is closed while the application and its SQL layer exist.
    struct ReleasedFirst {
        ~ReleasedFirst() { releaseSharedObjects(); }
    } const releasedFirst;
    const SessionEnd sessionEnd;
    Main([] { return new frmMain; });
    return app.exec();
}
