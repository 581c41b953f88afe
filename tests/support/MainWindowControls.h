#pragma once
// The main window's controls most tests work with, found by name as a user finds them.
#include <QAction>
#include <QTest>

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

// A node of the tree opened as a user opens it: scrolled into view and its expand sign
// clicked. Null when there is no such node or the click did not open it.
inline QTreeWidgetItem* expandInView(CategoryTree& tree, const QString& key)
{
    QTreeWidgetItem* item = tree.node(key);
    if (!item)
        return nullptr;
    if (!item->isExpanded()) {
        tree.scrollToItem(item);
        const QRect rect = tree.visualItemRect(item);
        if (!rect.isValid())
            return nullptr;
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {},
                          QPoint(rect.left() - tree.indentation() / 2, rect.center().y()));
    }
    return item->isExpanded() ? item : nullptr;
}

// An item of the menu bar's menus or of a pop-up menu.
inline QAction* menuItem(const QObject& window, const char* name)
{
    return control<QAction>(window, name);
}

} // namespace testsupport
