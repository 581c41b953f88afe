#pragma once
#include <functional>

// Releases the shared objects and ends the process at once.
[[noreturn]] void AppShutdown();
// Releases the shared objects in order (the connection while Qt's SQL layer exists, then the
// lists, the tag object and the database's lock). Safe to call again.
void releaseSharedObjects();
// Work that must end before the shared objects go, also when exit() ends the program from
// inside a long run (the display gone): a scan's writer commits the files it was handed.
// Registered while the object lives; run newest first, once.
class ExitStep {
public:
    explicit ExitStep(std::function<void()> step);
    ~ExitStep();
    ExitStep(const ExitStep&) = delete;
    ExitStep& operator=(const ExitStep&) = delete;
    void run();

private:
    std::function<void()> m_step;
};

// Made in main right after the application: releases the shared objects however main is left,
// while the application and Qt's SQL layer still exist.
class SharedObjectsGuard {
public:
    SharedObjectsGuard() = default;
    ~SharedObjectsGuard() { releaseSharedObjects(); }
    SharedObjectsGuard(const SharedObjectsGuard&) = delete;
    SharedObjectsGuard& operator=(const SharedObjectsGuard&) = delete;
};
// Has exit() release them too (Qt calls it when its display goes away). Called once the
// database is open: what is registered later runs earlier, before Qt's SQL layer goes.
void releaseSharedObjectsAtExit();

// How AppShutdown ends the process; tests put in one that throws ShutdownRequested.
struct ShutdownRequested {
};
void setProcessTerminator(std::function<void()> terminate);
