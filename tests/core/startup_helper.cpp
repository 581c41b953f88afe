// Starts the program's database as start-up does (path, lock, connection) and then holds it
// until it is killed; prints "ready", or the messages it showed when start-up ended it.
#include <QApplication>
#include <csignal>
#include <cstdio>
#include <unistd.h>

#include "store/DatabaseSetup.h"
#include "core/AppLifetime.h"
#include "support/TestSupport.h"

namespace {
testsupport::ScriptedDialogs* g_dialogs = nullptr;

void printMessages()
{
    for (const auto& asked : g_dialogs->asked) {
        QString text = asked.message.title + QStringLiteral(": ") + asked.message.text;
        text.replace(QStringLiteral("\r\n"), QStringLiteral(" | "));
        std::printf("message %s\n", text.toUtf8().constData());
    }
    std::fflush(stdout);
}
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const StoreOwner programStore;
    testsupport::DialogScript dialogs;
    g_dialogs = &*dialogs;
    setProcessTerminator([] {
        printMessages();
        ::_exit(5);
    });
    OpenDbConnection(GetDatabasePath());
    printMessages();
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;)
        ::pause();
}
