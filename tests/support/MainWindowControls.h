#pragma once
// The main window's controls most tests work with, found by name as a user finds them.
#include <QAction>

#include "categories/CategoryTree.h"
#include "mainwindow/FlexGrid.h"
#include "mainwindow/MainBars.h"
#include "support/TestSupport.h"

namespace testsupport {

inline FlexGrid* gridOf(const QObject& window)
{
    return control<FlexGrid>(window, "grdMp3");
}

inline CategoryTree* treeOf(const QObject& window)
{
    return control<CategoryTree>(window, "TreeView");
}

inline KeyedStatusBar* statusBarOf(const QObject& window)
{
    return control<KeyedStatusBar>(window, "StatusBar");
}

inline KeyedToolBar* toolBarOf(const QObject& window)
{
    return control<KeyedToolBar>(window, "Toolbar1");
}

// An item of the menu bar's menus or of a pop-up menu.
inline QAction* menuItem(const QObject& window, const char* name)
{
    return control<QAction>(window, name);
}

} // namespace testsupport
