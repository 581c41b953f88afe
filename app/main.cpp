#include <QApplication>

#include "core/Startup.h"
#include "mainwindow/frmMain.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vellomar"));
    QApplication::setOrganizationName(QStringLiteral("Tessarine"));
    Main([] { return new frmMain; });
    return app.exec();
}
