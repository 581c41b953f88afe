#include "core/AppLifetime.h"
#include "core/DatabaseGuard.h"
#include "core/Globals.h"
#include "platform/FailureLog.h"

#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {
MainWindowInterface* g_mainWindow = nullptr;

std::function<void()>& terminator()
{
    static std::function<void()> t = [] {
        std::fflush(nullptr);
        ::_exit(0);
    };
    return t;
}
} // namespace

MainWindowInterface* mainWindow()
{
    return g_mainWindow;
}

void setMainWindow(MainWindowInterface* window)
{
    g_mainWindow = window;
}

void setProcessTerminator(std::function<void()> terminate)
{
    terminator() = std::move(terminate);
}

void releaseSharedObjects()
{
    releaseGlobals();
    releaseDatabaseLock();
}

void releaseSharedObjectsAtExit()
{
    static const bool registered = [] { return std::atexit([] { releaseSharedObjects(); }) == 0; }();
    if (!registered)
        platform::logFailure("start", QStringLiteral("the database may not be closed in order at the end"));
}

void AppShutdown()
{
    releaseSharedObjects();
    terminator()();
    // A terminator that returns still must not let the caller go on.
    throw ShutdownRequested{};
}
