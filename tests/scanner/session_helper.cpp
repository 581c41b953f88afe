// The program as main() runs it, which scans the folder named on its command line from the
// File menu once start-up is done; prints the number of stored files whenever the caption changes.
// With "--ask" instead of a folder the scan asks for its folder in the real dialog, and "dialog"
// is printed when that is shown while the scan runs. With "--player" the File menu opens the
// player instead, and "player" is printed; "--player-alone" closes the main window after that.
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <cstdio>
#include <optional>

#include "core/AppLifetime.h"
#include "core/Globals.h"
#include "core/Registry.h"
#include "app/Startup.h"
#include "mainwindow/SessionEnd.h"
#include "mainwindow/frmMain.h"
#include "player/PlayerWindow.h"
#include "scanner/ScanRun.h"
#include "support/FakeMediaBackend.h"
#include "support/TestSupport.h"

namespace {
class DialogShown final : public QObject {
public:
    const frmMain* window = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<QFileDialog*>(watched) && window
            && window->scanRunning()) {
            std::printf("dialog\n");
            std::fflush(stdout);
        }
        return false;
    }
};
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const StoreOwner programStore;
    QApplication::setApplicationName(QStringLiteral("Vellomar"));
    QApplication::setOrganizationName(QStringLiteral("Tessarine"));
    const SharedObjectsGuard sharedObjects;
    PlayerWindow players;
    SessionEnd sessionEnd(players);
    if (argc != 2)
        return 2;
    const bool ask = qstrcmp(argv[1], "--ask") == 0;
    const bool playerAlone = qstrcmp(argv[1], "--player-alone") == 0;
    const bool player = playerAlone || qstrcmp(argv[1], "--player") == 0;
    std::optional<testsupport::DialogScript> dialogs;
    std::optional<testsupport::FakeMediaGuard> media;
    DialogShown dialogShown;
    if (player) {
        dialogs.emplace();
        media.emplace();
    } else if (ask) {
        app.installEventFilter(&dialogShown);
    } else {
        dialogs.emplace();
        writeSetting(Setting::Scanpath, QString::fromLocal8Bit(argv[1]));
        writeSetting(Setting::ScanpathValue, QStringLiteral("1"));
    }
    ScanRun::setMessageInterval(0);
    frmMain* window = nullptr;
    Main([&window, &players, &sessionEnd, &dialogShown] {
        window = new frmMain(players);
        sessionEnd.setMainWindow(window);
        dialogShown.window = window;
        return window;
    });
    QObject::connect(window, &QWidget::windowTitleChanged, [window] {
        if (window->scanState().ScanRunning) {
            std::printf("stored %d\n", int(window->scanState().ScanFilesDone));
            std::fflush(stdout);
        }
    });
    if (player) {
        QTimer::singleShot(0, window, [window, playerAlone] {
            testsupport::control<QAction>(*window, "mnuPlayer")->trigger();
            if (playerAlone)
                window->close();
            std::printf("player\n");
            std::fflush(stdout);
        });
        return app.exec();
    }
    QTimer::singleShot(0, testsupport::control<QAction>(*window, "mnuScan"), &QAction::trigger);
    return app.exec();
}
