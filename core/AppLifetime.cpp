#include "core/AppLifetime.h"
#include "core/DatabaseGuard.h"
#include "core/ErrorReport.h"
#include "core/Globals.h"
#include "platform/FailureLog.h"
#include "platform/NeverDestroyed.h"

#include <QtGlobal>
#include <utility>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {
// Read by the exit handler, so it must outlive the static objects made after it was registered.
std::vector<ExitStep*>& exitSteps()
{
    static platform::NeverDestroyed<std::vector<ExitStep*>> steps;
    return steps.get();
}

std::function<void()>& terminator()
{
    static std::function<void()> t = [] {
        std::fflush(nullptr);
        ::_exit(0);
    };
    return t;
}
} // namespace

void setProcessTerminator(std::function<void()> terminate)
{
    terminator() = std::move(terminate);
}

ExitStep::ExitStep(std::function<void()> step) : m_step(std::move(step))
{
    exitSteps().push_back(this);
}

ExitStep::~ExitStep()
{
    std::erase(exitSteps(), this);
}

void ExitStep::run()
{
    if (const std::function<void()> step = std::exchange(m_step, nullptr)) {
        try {
            step();
        } catch (...) {
            logCurrentError("work not ended before the program ended");
        }
    }
}

void releaseSharedObjects()
{
    // Newest first; a step may end others' work, so the list is read again after each.
    while (!exitSteps().empty()) {
        ExitStep* step = exitSteps().back();
        exitSteps().pop_back();
        step->run();
    }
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
