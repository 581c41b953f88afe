#pragma once
class FlexGrid;
class GridInteraction;
class QAction;
class QToolButton;
class frmMain;

// The main window's controls the details commands work with.
struct DetailsCommandParts {
    FlexGrid* grid = nullptr;
    GridInteraction* gridEvents = nullptr;
    QToolButton* cmdPlay = nullptr; // the details window plays only when this command exists
    QAction* details = nullptr;
    QAction* kontextDetails = nullptr;
    QAction* manageCovers = nullptr;
    QAction* coverOnlineSearch = nullptr;
};

// The main window's Details, Manage covers and Online cover search commands (menu items, the
// file list's pop-up menu and their keys) open the windows of the details module.
void connectDetailsCommands(frmMain& window, const DetailsCommandParts& parts);
// Applies the current language to the cover manager while it is open.
void recaptionDetailsWindows(const frmMain& window);
