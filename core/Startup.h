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

// The main window start-up showed (null before).
MainWindowInterface* mainWindow();

// How AppShutdown ends the process; tests put in one that throws ShutdownRequested.
struct ShutdownRequested {
};
void setProcessTerminator(std::function<void()> terminate);
