#pragma once
#include <QString>
#include <functional>
#include <memory>

class MainWindowInterface;

using MainWindowFactory = std::function<MainWindowInterface*()>;

// Starts the program: checks, database, tag object, main window, splash, repair, fill.
// The factory returns the main window (owned by the caller's widget tree).
void Main(const MainWindowFactory& makeMainWindow);

bool GetIEVersion(unsigned& major, unsigned& minor, unsigned& build);
void RepairDuplicateCategories();
// Releases the shared objects and ends the process at once.
[[noreturn]] void AppShutdown();
// Releases the shared objects in order (the connection while Qt's SQL layer exists, then the
// lists, the tag object and the database's lock). Safe to call again.
void releaseSharedObjects();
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

// The main window start-up showed (null before).
MainWindowInterface* mainWindow();

// How AppShutdown ends the process; tests put in one that throws ShutdownRequested.
struct ShutdownRequested {
};
void setProcessTerminator(std::function<void()> terminate);
