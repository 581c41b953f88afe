#pragma once
#include <QString>
#include <QStringList>
#include <memory>

class frmMain;

namespace windowtest {

// Empties the settings store (a first start).
void clearSettings();
// The value stored under a key of the program's section, or null.
QString storedSetting(const QString& key, bool* present = nullptr);
// A fresh program state with an open, empty database and the screen size start-up records.
void freshState();
// A loaded, shown main window.
std::unique_ptr<frmMain> loadedWindow();
// A loaded window in `language` ("GER", "ENG") listing 40 files of 2.5 GB each, so the status
// bar shows long counts; its bars laid out again after the fill.
std::unique_ptr<frmMain> windowWithLargeCounts(const QString& language);
// What of the bars a user cannot see whole: filter-row controls past the toolbar's end,
// status panels (the stretching one aside) too narrow for their text. Empty when all is whole.
QStringList cutBars(const frmMain& window);
// Saves a picture of the window under build/screenshots/.
void saveScreenshot(frmMain& window, const QString& name);

} // namespace windowtest
