#pragma once
class frmMain;
class Konverter;

// The main window's rename and conversion commands (menu items, the file list's pop-up
// menu and the toolbar's "konvert" button) open the rename and conversion windows of details/.
void connectFileCommands(frmMain& window);
// The conversions the window runs (one per window, made by connectFileCommands).
Konverter* konverterOf(frmMain& window);
