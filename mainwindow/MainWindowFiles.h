#pragma once
class FlexGrid;
class KeyedToolBar;
class Konverter;
class QAction;
class frmMain;

// The main window's controls the rename and conversion commands work with.
struct FileCommandParts {
    FlexGrid* grid = nullptr;
    KeyedToolBar* toolbar = nullptr;
    QAction* konvert = nullptr;
    QAction* kontextKonvert = nullptr;
    QAction* editFilename = nullptr;
    QAction* kontextFilename = nullptr;
    QAction* konvertOptions = nullptr;
};

// The main window's rename and conversion commands (menu items, the file list's pop-up
// menu and the toolbar's "konvert" button) open the rename and conversion windows of details/.
void connectFileCommands(frmMain& window, const FileCommandParts& parts);
// The conversions the window runs (one per window, made by connectFileCommands).
Konverter* konverterOf(const frmMain& window);
