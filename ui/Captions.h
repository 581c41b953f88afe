#pragma once
#include <QString>

// The window title the main window shows outside a scan.
namespace captions {

// "Vellomar - letzter scan: <LastScan>" in the current language.
QString windowTitle();

} // namespace captions
