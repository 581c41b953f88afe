#pragma once
#include "core/AppLifetime.h"

#include <QString>
#include <functional>
#include <memory>

class MainWindowInterface;

using MainWindowFactory = std::function<MainWindowInterface*()>;

// Starts the program: checks, database, tag object, main window, splash, repair, fill.
// The factory returns the main window (owned by the caller's widget tree).
void Main(const MainWindowFactory& makeMainWindow);

bool GetIEVersion(unsigned& major, unsigned& minor, unsigned& build);
// Tells its steps in `window`'s status bar when there is one.
void RepairDuplicateCategories(MainWindowInterface* window);
