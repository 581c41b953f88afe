#pragma once
class frmMain;

// The main window's Details, Manage covers and Online cover search commands (menu items, the
// file list's pop-up menu and their keys) open the windows of the details module.
void connectDetailsCommands(frmMain& window);
// Applies the current language to the cover manager while it is open.
void recaptionDetailsWindows();
