#pragma once
#include <QPoint>
#include <QString>
#include <functional>

#include "categories/TreeKeys.h"

class CategoryTree;
class QAction;
class QMenu;
class QWidget;

// What the tree's commands need of the main window.
struct TreeCommandHost {
    CategoryTree* tree = nullptr;
    QWidget* window = nullptr;
    // The tree's pop-up menu; its items are found by name.
    QMenu* menu = nullptr;
    // Refills the file list (a File_id list, or empty for the filters); failures pass to the caller.
    std::function<void(const QString& fileIdList)> loadDatabase;
    // Rebuilds the tree from the tables; failures pass to the caller.
    std::function<void()> loadTree;
    // Puts an entry into the player window's list and starts it unless AddToPlaylist is on.
    // Empty while the program has no player window.
    std::function<void(const QString& entryKey)> playInPlayer;
    // Whether the window lets a command run now (built and not switched off by its state).
    std::function<bool(const QAction* command)> commandAvailable;
};

// The commands of the tree's pop-up menu and of the Edit menu's category item, and the
// tree's play and menu events. Every change is one transaction followed by a rebuild.
class TreeCommands {
public:
    explicit TreeCommands(TreeCommandHost host) : m_host(std::move(host)) {}

    // Deletes the selected entry (its category's positions close up) or the selected
    // category with all its entries; no question. Also the Delete key.
    void mnuDelete_Click();
    // After a question, deletes every entry of the selected category, or the whole library
    // when the root is selected.
    void mnuDeleteContent_Click();
    // The category editor in its edit state on the selected category (browse state when no
    // category of that name exists), in its new state, or in its browse state.
    void mnuEditCategory_Click();
    void mnuNewCategory_Click();
    void mnuEditTree_Click();
    void mnuEditTree2_Click() { mnuEditTree_Click(); }
    // Restricts the file list to the selected category's files or to the selected entry's file.
    void mnuShowInGrid_Click();

    // Plays the selected entry: with the desktop's program or in the player window; its
    // file gets one more play either way.
    void TreeView_DblClick();
    // Shows the pop-up menu with the items of the node's kind.
    void showMenu(const QString& key, const QPoint& globalPos);
    // Shows and enables the menu's items for a kind of node (separators only shown or hidden).
    void applyMenuKind(TreeKeys::Kind kind);

private:
    void rebuild();
    void openEditor(int state, const QString& categoryName);

    TreeCommandHost m_host;
};
