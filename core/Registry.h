#pragma once
#include <QString>

// The settings store: every value a text under the application path and a section.
void SaveSettingReg(const QString& app, const QString& section, const QString& key, const QString& value);
QString GetSettingReg(const QString& app, const QString& section, const QString& key, const QString& defaultValue);

// The program always uses this application path and section.
inline const QString kAppPath = QStringLiteral("Tessarine\\Vellomar");
inline const QString kSection = QStringLiteral("Settings");

// Every key of the program with the default its reader passes.
namespace Setting {
struct Key {
    const char* name;
    const char* defaultValue;
};

inline constexpr Key Language{"Language", "GER"};
inline constexpr Key WindowLeft{"WindowLeft", "180"};
inline constexpr Key WindowTop{"WindowTop", "255"};
inline constexpr Key WindowWidth{"WindowWidth", "15000"};
inline constexpr Key WindowHeight{"WindowHeight", "11000"};
inline constexpr Key SplitterPos{"SplitterPos", "2835"};
inline constexpr Key ColWidth[6] = {{"ColWidth(0)", "3000"}, {"ColWidth(1)", "3000"}, {"ColWidth(2)", "1000"},
                                    {"ColWidth(3)", "1000"}, {"ColWidth(4)", "1500"}, {"ColWidth(5)", "1000"}};
inline constexpr Key GridLines{"GridLines", "no"};
inline constexpr Key Drive{"Drive", "0"};
inline constexpr Key Genre{"Genre", "0"};
inline constexpr Key Album{"Album", "0"};
inline constexpr Key SearchTitle{"SearchTitle", "1"};
inline constexpr Key SearchInterpret{"SearchInterpret", "1"};
inline constexpr Key QuickScan{"QuickScan", "0"};
inline constexpr Key RecursiveScan{"RecursiveScan", "1"};
inline constexpr Key ScanMp3{"ScanMp3", "1"};
inline constexpr Key ScanWav{"ScanWav", "1"};
inline constexpr Key ScanOgg{"ScanOgg", "1"};
inline constexpr Key ViewMp3{"ViewMp3", "1"};
inline constexpr Key ViewWav{"ViewWav", "1"};
inline constexpr Key ViewOgg{"ViewOgg", "1"};
inline constexpr Key ScanLog{"ScanLog", "1"};
inline constexpr Key LoadOverSearch{"LoadOverSearch", "0"};
inline constexpr Key ExternalPlayer{"ExternalPlayer", "0"};
inline constexpr Key AddToPlaylist{"AddToPlaylist", "0"};
inline constexpr Key LastScan{"LastScan", "-"};
inline constexpr Key Scanpath{"Scanpath", ""};
inline constexpr Key ScanpathValue{"ScanpathValue", "0"};
inline constexpr Key FileCountTopList{"FileCountTopList", "10"};
inline constexpr Key CheckedRandomOpt{"CheckedRandomOpt", "AllFiles"};
inline constexpr Key FileCountRandomPlay{"FileCountRandomPlay", "200"};
inline constexpr Key WindowLeftPlayer{"WindowLeftPlayer", "180"};
inline constexpr Key WindowTopPlayer{"WindowTopPlayer", "255"};
inline constexpr Key KonvertTarget{"KonvertTarget", ""};
inline constexpr Key KonvertBitrate{"KonvertBitrate", "128"};
inline constexpr Key KonvertMonoStereo{"KonvertMonoStereo", "stereo"};
inline constexpr Key KonvertCombine{"KonvertCombine", "0"};
inline constexpr Key KonvertNoGap{"KonvertNoGap", "0"};
inline constexpr Key KonvertDelete{"KonvertDelete", "0"};
// The conversion shows its options unless told not to; the options window's box starts cleared.
inline constexpr Key ShowKonvertForConversion{"ShowKonvert", "1"};
inline constexpr Key ShowKonvertForOptions{"ShowKonvert", "0"};
// Each reader of the cover search address passes its own template: the search an image
// search site, the options window a cover search site.
inline constexpr Key CoverstringForCovers{
    "Coverstring",
    "http://www.seekacover.com/search.php?action=search&what=#coverstring#&category=audio&submit=++Suche++"};
inline constexpr Key CoverstringForOptions{"Coverstring",
                                           "http://www.freecovers.net/search.php?search=#coverstring#&&cat=1"};
} // namespace Setting

// Reads and writes by the key table (application path and section of the program).
QString readSetting(const Setting::Key& key);
void writeSetting(const Setting::Key& key, const QString& value);
// The same on any thread, beside the program's reads; false when the value could not be written
// (writeSetting then keeps it for the run).
bool writeSettingApart(const Setting::Key& key, const QString& value);
// A number read from the store; a text that is not a whole number gives the key's default.
int readSettingInt(const Setting::Key& key);
// A window position or size (twips) as stored: the user's number form or the plain one; a text
// that is not a number gives the key's default, a value past any screen is held at ±1e8.
double readSettingMeasure(const Setting::Key& key);
